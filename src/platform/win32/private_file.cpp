/*
 * Creates and checks folders meant for one user, and writes, appends to and reads regular files.
 * The creating and writing functions first build a PrivateAccess, whose attributes give a new
 * object its access list, and the file functions then get their handle from win32::open_regular,
 * which turns down links and folders. From there each function owns the handle and closes it on
 * every path. Failures come back as text that starts with the path.
 */
#include "platform/private_file.hpp"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <algorithm>

#include "platform/win32/win_files.hpp"
#include "platform/win32/win_text.hpp"

namespace tarvel::platform {
namespace {

using win32::failure;
using win32::utf8;

// Writes the whole of content or returns the system's error text without a path, which the callers
// put in front. Empty content succeeds without a system call.
std::expected<void, std::string> write_all(HANDLE handle, std::string_view content) {
  while (!content.empty()) {
    // WriteFile counts in a DWORD, so a larger size would be cut by the cast. With the 1 GiB
    // limit, 2.5 GiB goes out as 1, 1 and 0.5 GiB.
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(content.size(), 1U << 30));
    DWORD written = 0;
    if (!::WriteFile(handle, content.data(), chunk, &written, nullptr)) {
      return std::unexpected(win32::error_text(::GetLastError()));
    }
    // Moves on by what was really written, so a short write continues with the rest.
    content.remove_prefix(written);
  }
  return {};
}

// Rights that let a holder put, remove or rename entries in a folder, or hand those rights on.
constexpr DWORD kFolderWriteRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD |
                                     DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type) {
  return ::IsWellKnownSid(sid, type) != FALSE;
}

}  // namespace

// Works from the top down: with only a present, a call for a\b\c recurses up to a, then creates b
// and c, each with the private access list. Folders that already exist keep the access they have.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  // An error here reads as "not a directory"; the creation below then meets the same trouble and
  // reports it.
  if (std::filesystem::is_directory(dir, ec)) {
    return {};
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_private_directories(dir.parent_path()); !parent) {
      return parent;
    }
  }
  win32::PrivateAccess access(win32::PrivateAccess::Kind::folder);
  if (!access.ok()) {
    return std::unexpected(failure(dir, access.error()));
  }
  if (!::CreateDirectoryW(dir.c_str(), access.attributes())) {
    const DWORD err = ::GetLastError();
    // Another process may have created it meanwhile; anything else under that name is an error.
    if (err != ERROR_ALREADY_EXISTS || !std::filesystem::is_directory(dir, ec)) {
      return std::unexpected(failure(dir, err));
    }
  }
  return {};
}

// Accepts a folder when it belongs to the current user, or to the default owner of the user's
// token, and its access list gives nobody else the rights in kFolderWriteRights. Entries that only
// let others read do not fail it.
std::expected<void, std::string> check_private_directory(const std::filesystem::path& dir) {
  const DWORD attributes = ::GetFileAttributesW(dir.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    return std::unexpected(failure(dir, ::GetLastError()));
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return std::unexpected(failure(dir, ERROR_DIRECTORY));
  }
  win32::TokenIdentity me;
  if (!me.ok()) {
    return std::unexpected(failure(dir, me.error()));
  }
  PSID owner = nullptr;
  PACL acl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // The result is the error code itself, not something to fetch with GetLastError. owner and acl
  // point into descriptor, so it may be freed only after the last look at them.
  const DWORD read = ::GetNamedSecurityInfoW(dir.c_str(), SE_FILE_OBJECT,
                                             OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                             &owner, nullptr, &acl, nullptr, &descriptor);
  if (read != ERROR_SUCCESS) {
    return std::unexpected(failure(dir, read));
  }
  // An elevated administrator's folders belong to the Administrators group, not to the user.
  auto trusted = [&](PSID sid) {
    return ::EqualSid(sid, me.user()) || ::EqualSid(sid, me.default_owner()) ||
           is_well_known(sid, WinLocalSystemSid) || is_well_known(sid, WinBuiltinAdministratorsSid);
  };
  std::expected<void, std::string> verdict;
  // Ownership is stricter than the access entries: the system account may hold write rights below,
  // but as owner it passes only if it is also the user or the default owner.
  if (owner == nullptr ||
      !(::EqualSid(owner, me.user()) || ::EqualSid(owner, me.default_owner()))) {
    wchar_t* text = nullptr;
    std::string name = owner != nullptr && ::ConvertSidToStringSidW(owner, &text)
                           ? utf8(std::wstring_view(text))
                           : "unknown";
    ::LocalFree(text);
    verdict = std::unexpected(utf8(dir) + ": belongs to another user (" + name +
                              "); it must be your own directory");
  } else if (acl == nullptr) {
    // No access list at all grants everyone everything.
    verdict = std::unexpected(utf8(dir) + ": others may write to it; allow only yourself");
  } else {
    // The first offending entry turns verdict into an error, which ends the loop.
    for (DWORD i = 0; i < acl->AceCount && verdict; ++i) {
      void* entry = nullptr;
      if (!::GetAce(acl, i, &entry)) {
        continue;
      }
      const auto* header = static_cast<ACE_HEADER*>(entry);
      // A deny entry takes rights away, and an inherit-only one applies to children, not to this
      // folder.
      if (header->AceType != ACCESS_ALLOWED_ACE_TYPE ||
          (header->AceFlags & INHERIT_ONLY_ACE) != 0) {
        continue;
      }
      auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
      // The SID is stored inside the entry and begins at SidStart, so the address of that field is
      // the SID.
      PSID sid = &allowed->SidStart;
      // One shared bit is enough. FILE_GENERIC_READ (0x120089) has none in common with the mask;
      // with FILE_ADD_FILE (0x2) added it does, and the entry fails unless its holder passes the
      // test above.
      if ((allowed->Mask & kFolderWriteRights) != 0 && !trusted(sid)) {
        verdict = std::unexpected(utf8(dir) + ": others may write to it; allow only yourself");
      }
    }
  }
  ::LocalFree(descriptor);
  return verdict;
}

// The order matters: open, narrow the access list, empty the file, write, flush, close. A failure
// after the file is emptied leaves it empty or partly written, as the old content is not kept.
std::expected<void, std::string> write_private_file(const std::filesystem::path& file,
                                                    std::string_view content) {
  win32::PrivateAccess access(win32::PrivateAccess::Kind::file);
  if (!access.ok()) {
    return std::unexpected(failure(file, access.error()));
  }
  // Truncated only once it is known to be a regular file of ours to replace.
  const auto opened = win32::open_regular(file, GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                          OPEN_ALWAYS, access.attributes());
  if (!opened) {
    return std::unexpected(opened.error().text);
  }
  HANDLE handle = opened->handle;
  // The error code is an argument so that it is fetched before CloseHandle, which could overwrite
  // it.
  auto fail = [&](DWORD err) -> std::expected<void, std::string> {
    ::CloseHandle(handle);
    return std::unexpected(failure(file, err));
  };
  // A file that was already there keeps its owner but loses every other entry.
  if (opened->existed) {
    // The attributes given at opening count only for a new file, so an existing one gets the list
    // here, before the new content goes in. The PROTECTED flag keeps the parent's entries from
    // being inherited again.
    const DWORD narrowed = ::SetSecurityInfo(
        handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
        nullptr, nullptr, access.acl(), nullptr);
    if (narrowed != ERROR_SUCCESS) {
      return fail(narrowed);
    }
  }
  LARGE_INTEGER start{};
  // SetEndOfFile cuts at the current position, hence the move to the start first.
  if (!::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)) {
    return fail(::GetLastError());
  }
  if (auto written = write_all(handle, content); !written) {
    ::CloseHandle(handle);
    return std::unexpected(utf8(file) + ": " + written.error());
  }
  // Flushing makes a delayed disk error show up here, while it can still be returned.
  if (!::FlushFileBuffers(handle)) {
    return fail(::GetLastError());
  }
  if (!::CloseHandle(handle)) {
    return std::unexpected(failure(file, ::GetLastError()));
  }
  return {};
}

std::expected<void, std::string> append_private_file(const std::filesystem::path& file,
                                                     std::string_view content) {
  win32::PrivateAccess access(win32::PrivateAccess::Kind::file);
  if (!access.ok()) {
    return std::unexpected(failure(file, access.error()));
  }
  // Append-only access: every write lands at the end, even with other writers at work.
  const auto opened =
      win32::open_regular(file, FILE_APPEND_DATA | SYNCHRONIZE, OPEN_ALWAYS, access.attributes());
  if (!opened) {
    return std::unexpected(opened.error().text);
  }
  auto written = write_all(opened->handle, content);
  // CloseHandle stands first so that it runs whether or not the write worked; a write error takes
  // precedence over a close error.
  if (!::CloseHandle(opened->handle) && written) {
    return std::unexpected(failure(file, ::GetLastError()));
  }
  if (!written) {
    return std::unexpected(utf8(file) + ": " + written.error());
  }
  return {};
}

std::expected<std::string, ReadError> read_regular_file(const std::filesystem::path& file,
                                                        std::size_t max_bytes) {
  // OPEN_EXISTING creates nothing, so there are no attributes to give.
  const auto opened = win32::open_regular(file, GENERIC_READ, OPEN_EXISTING, nullptr);
  if (!opened) {
    return std::unexpected(opened.error());
  }
  HANDLE handle = opened->handle;
  std::string text;
  char buffer[16384];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
      const DWORD err = ::GetLastError();
      ::CloseHandle(handle);
      return std::unexpected(ReadError{ReadFailure::failed, failure(file, err)});
    }
    if (n == 0) {
      break;
    }
    // Tested before appending and against the bytes really read, so a file that grows meanwhile is
    // still limited. With max_bytes 20000, reads of 16384 and 3616 bytes pass; one byte more is
    // refused.
    if (text.size() + n > max_bytes) {
      ::CloseHandle(handle);
      return std::unexpected(
          ReadError{ReadFailure::refused,
                    utf8(file) + ": larger than " + std::to_string(max_bytes) + " bytes"});
    }
    text.append(buffer, n);
  }
  ::CloseHandle(handle);
  return text;
}

}  // namespace tarvel::platform
