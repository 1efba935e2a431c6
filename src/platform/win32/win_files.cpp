/*
 * Builds the owner-only access list and opens files under strict conditions for the file functions
 * of this layer. TokenIdentity reads the user's SID from the process token, PrivateAccess turns it
 * into security attributes, and open_regular passes such attributes to CreateFileW and inspects
 * what it got. Both classes record failure in error_, so ok() has to be checked before their
 * pointers are used.
 */
#include "platform/win32/win_files.hpp"

#include "platform/win32/win_text.hpp"

namespace tarvel::platform::win32 {
namespace {

std::vector<unsigned char> token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind,
                                             DWORD& error) {
  DWORD size = 0;
  ::GetTokenInformation(token, kind, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !::GetTokenInformation(token, kind, buffer.data(), size, &size)) {
    error = ::GetLastError();
    buffer.clear();
  }
  return buffer;
}

}  // namespace

TokenIdentity::TokenIdentity() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    error_ = ::GetLastError();
    return;
  }
  // The owner is read only if this worked, so a later success cannot hide the first error.
  user_ = token_information(token, TokenUser, error_);
  if (ok()) {
    owner_ = token_information(token, TokenOwner, error_);
  }
  ::CloseHandle(token);
}

// Valid only after ok(), since a failed read leaves the buffer empty. The SID lies in the same
// buffer and lives as long as this object; default_owner works alike.
PSID TokenIdentity::user() const {
  return reinterpret_cast<const TOKEN_USER*>(user_.data())->User.Sid;
}

PSID TokenIdentity::default_owner() const {
  return reinterpret_cast<const TOKEN_OWNER*>(owner_.data())->Owner;
}

PrivateAccess::PrivateAccess(Kind kind) {
  if (!identity_.ok()) {
    error_ = identity_.error();
    return;
  }
  // SidStart is already the first DWORD of the SID, so it is subtracted once. For a 28-byte SID
  // the entry takes 12 - 4 + 28 = 36 bytes, and the list 8 + 36 + 4 = 48.
  const DWORD ace_size =
      sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD) + ::GetLengthSid(identity_.user());
  acl_.resize(sizeof(ACL) + ace_size + sizeof(DWORD));
  const DWORD inherit = kind == Kind::folder ? (OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE) : 0;
  // Each step needs the one before, and || stops at the first failure, so GetLastError belongs to
  // that step. The descriptor keeps a pointer into acl_, which must not be resized from here on.
  if (!::InitializeAcl(acl(), static_cast<DWORD>(acl_.size()), ACL_REVISION) ||
      !::AddAccessAllowedAceEx(acl(), ACL_REVISION, inherit, FILE_ALL_ACCESS, identity_.user()) ||
      !::InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
      !::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl(), FALSE) ||
      !::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
    error_ = ::GetLastError();
    return;
  }
  // Reached only on success. Before that the descriptor pointer is null, which Windows takes as
  // default security, so callers test ok() first.
  attributes_.nLength = sizeof attributes_;
  attributes_.lpSecurityDescriptor = &descriptor_;
  attributes_.bInheritHandle = FALSE;
}

std::expected<OpenedFile, ReadError> open_regular(const std::filesystem::path& file, DWORD access,
                                                  DWORD disposition,
                                                  SECURITY_ATTRIBUTES* attributes) {
  // Backup semantics lets a folder open too, so that it is reported as "not a regular file"
  // like on Linux rather than as a refused access.
  HANDLE handle = ::CreateFileW(
      file.c_str(), access | FILE_READ_ATTRIBUTES,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, attributes, disposition,
      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  // Read on success too: under OPEN_ALWAYS, ERROR_ALREADY_EXISTS is how CreateFileW says the file
  // was there.
  const DWORD opened = ::GetLastError();
  if (handle == INVALID_HANDLE_VALUE) {
    const bool missing = opened == ERROR_FILE_NOT_FOUND || opened == ERROR_PATH_NOT_FOUND;
    return std::unexpected(
        ReadError{missing ? ReadFailure::missing : ReadFailure::failed, failure(file, opened)});
  }
  BY_HANDLE_FILE_INFORMATION info{};
  // Asks the handle, not the path, so the answer is about the very object that was opened.
  if (!::GetFileInformationByHandle(handle, &info)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(handle);
    return std::unexpected(ReadError{ReadFailure::failed, failure(file, err)});
  }
  // Comes before the folder test because a link to a folder carries both attributes and should be
  // reported as a link.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    ::CloseHandle(handle);
    return std::unexpected(ReadError{ReadFailure::refused, utf8(file) + ": is a symbolic link"});
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
      ::GetFileType(handle) != FILE_TYPE_DISK) {
    ::CloseHandle(handle);
    return std::unexpected(ReadError{ReadFailure::refused, utf8(file) + ": not a regular file"});
  }
  // OPEN_EXISTING can succeed only on a file that was there, so the error code is not consulted
  // for it.
  return OpenedFile{handle, disposition == OPEN_EXISTING || opened == ERROR_ALREADY_EXISTS};
}

}  // namespace tarvel::platform::win32
