/*
 * Keeps one checked directory open and carries out file operations by entry name against that
 * descriptor. PrivateDirectory::open is where the checks happen; the object it returns owns the
 * descriptor and closes it on destruction, with -1 marking one that has been moved from. Reading,
 * writing and appending go on to the posix functions and locking to FileLock, while renaming,
 * removing and listing call the system here. The stored path only serves messages, so operations
 * keep reaching the same directory even if it is renamed.
 */
#include "platform/private_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include "platform/posix/files_at.hpp"

namespace tarvel::platform {
namespace {

using posix::failure;

// A string_view need not end in a NUL, which the system calls require, hence the copy.
std::string name_text(std::string_view name) {
  return std::string(name);
}

}  // namespace

std::expected<PrivateDirectory, std::string> PrivateDirectory::open(
    const std::filesystem::path& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // O_NOFOLLOW on a link gives ELOOP, or ENOTDIR together with O_DIRECTORY.
    struct stat st {};
    // This lstat() only picks a clearer message; the open has already failed, and `err` was saved
    // because lstat() may change errno.
    if ((err == ELOOP || err == ENOTDIR) && ::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      return std::unexpected(dir.string() + ": is a symbolic link; it must be a real directory");
    }
    return std::unexpected(failure(dir, err));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(failure(dir, err));
  }
  // The status comes from the open descriptor, so the directory checked is the one used later.
  if (auto trusted = posix::check_private_status(st, dir); !trusted) {
    ::close(fd);
    return std::unexpected(trusted.error());
  }
  // From here the object owns `fd`; the failure paths above close it themselves.
  return PrivateDirectory(fd, dir);
}

// Leaving -1 behind keeps the other object's destructor from closing the descriptor a second time.
PrivateDirectory::PrivateDirectory(PrivateDirectory&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), path_(std::move(other.path_)) {}

PrivateDirectory& PrivateDirectory::operator=(PrivateDirectory&& other) noexcept {
  // Without this test, a self-move would close the descriptor and then keep its stale number.
  if (this != &other) {
    if (handle_ >= 0) {
      ::close(handle_);
    }
    handle_ = std::exchange(other.handle_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

PrivateDirectory::~PrivateDirectory() {
  if (handle_ >= 0) {
    ::close(handle_);
  }
}

std::expected<std::string, ReadError> PrivateDirectory::read_file(std::string_view name,
                                                                  std::size_t max_bytes) const {
  const auto entry = name_text(name);
  return posix::read_regular_file_at(handle_, entry.c_str(), path_ / entry, max_bytes);
}

std::expected<void, std::string> PrivateDirectory::write_file(std::string_view name,
                                                              std::string_view content) const {
  const auto entry = name_text(name);
  return posix::write_private_file_at(handle_, entry.c_str(), path_ / entry, content);
}

std::expected<void, std::string> PrivateDirectory::append_file(std::string_view name,
                                                               std::string_view content) const {
  const auto entry = name_text(name);
  return posix::append_private_file_at(handle_, entry.c_str(), path_ / entry, content);
}

std::expected<void, std::string> PrivateDirectory::replace_file(std::string_view from,
                                                                std::string_view to) const {
  const auto source = name_text(from);
  const auto target = name_text(to);
  // renameat replaces the target atomically; the new name is on disk only once the directory
  // is flushed, or a crash could bring back the old file (or none).
  if (::renameat(handle_, source.c_str(), handle_, target.c_str()) != 0) {
    return std::unexpected(failure(path_ / target, errno));
  }
  if (::fsync(handle_) != 0) {
    return std::unexpected(failure(path_, errno));
  }
  return {};
}

std::expected<void, std::string> PrivateDirectory::remove_file(std::string_view name) const {
  const auto entry = name_text(name);
  // With flags 0, unlinkat() does not remove directories, and a link is removed itself, not its
  // target.
  if (::unlinkat(handle_, entry.c_str(), 0) != 0 && errno != ENOENT) {
    return std::unexpected(failure(path_ / entry, errno));
  }
  return {};
}

bool PrivateDirectory::has_entry(std::string_view name) const {
  const auto entry = name_text(name);
  struct stat st {};
  // Not following links means that a link whose target is gone still counts as an entry.
  return ::fstatat(handle_, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The names come in whatever order the system lists them, and an empty result also stands for a
// directory that could not be listed.
std::vector<std::string> PrivateDirectory::entry_names() const {
  std::vector<std::string> names;
  // A descriptor of its own: reading the listing moves the position of the one it reads.
  const int fd = ::openat(handle_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return names;
  }
  // On success the listing takes over `fd` and closedir() closes it; on failure it is still ours
  // to close.
  DIR* listing = ::fdopendir(fd);
  if (listing == nullptr) {
    ::close(fd);
    return names;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  ::closedir(listing);
  return names;
}

std::expected<FileLock, std::string> PrivateDirectory::try_lock(std::string_view name) const {
  const auto entry = name_text(name);
  // The lock holds a descriptor of its own, so it may outlive this object.
  return FileLock::try_lock_at(handle_, entry.c_str(), path_ / entry);
}

}  // namespace tarvel::platform
