#pragma once
// Shared pieces of the Win32 file calls: owner-only access lists and opening a name that must
// be a regular file.

#include <windows.h>

#include <expected>
#include <filesystem>
#include <vector>

#include "platform/private_file.hpp"

namespace tarvel::platform::win32 {

// The SID of the user the process runs as (and, for an elevated administrator, the group
// its new objects are owned by), read from the process token.
class TokenIdentity {
 public:
  TokenIdentity();
  bool ok() const { return error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }
  PSID user() const;
  PSID default_owner() const;

 private:
  std::vector<unsigned char> user_;
  std::vector<unsigned char> owner_;
  DWORD error_ = ERROR_SUCCESS;
};

// An access list granting the current user full access and nobody else anything, with
// inheritance from the parent folder cut off: the Windows form of mode 0600 / 0700. Folders
// pass it on to what is created inside them. Not movable: the attributes point into it.
class PrivateAccess {
 public:
  enum class Kind { file, folder };
  explicit PrivateAccess(Kind kind);
  PrivateAccess(const PrivateAccess&) = delete;
  PrivateAccess& operator=(const PrivateAccess&) = delete;

  bool ok() const { return error_ == ERROR_SUCCESS; }
  DWORD error() const { return error_; }
  SECURITY_ATTRIBUTES* attributes() { return &attributes_; }
  PACL acl() { return reinterpret_cast<PACL>(acl_.data()); }

 private:
  TokenIdentity identity_;
  std::vector<unsigned char> acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  DWORD error_ = ERROR_SUCCESS;
};

struct OpenedFile {
  HANDLE handle;
  bool existed;  // false when this call created it
};

// Opens `file` itself, never what a link at that name points to, sharing it with other
// readers, writers and renames (so a reader never blocks the replace of the session file).
// Anything but a regular file on disk is refused and closed again.
std::expected<OpenedFile, ReadError> open_regular(const std::filesystem::path& file, DWORD access,
                                                  DWORD disposition,
                                                  SECURITY_ATTRIBUTES* attributes);

}  // namespace tarvel::platform::win32
