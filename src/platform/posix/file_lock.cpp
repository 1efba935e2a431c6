#include "platform/file_lock.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace tarvel::platform {
namespace {

// Open-file-description locks belong to the open file, not to the process: unlike classic
// record locks, a second open() in the same process conflicts, and closing some other
// descriptor of the same file does not drop the lock.
flock whole_file(short type) {
  flock range{};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = 0;
  range.l_len = 0;  // to the end of the file, however far it grows
  return range;
}

}  // namespace

std::expected<FileLock, std::string> FileLock::try_lock(const std::filesystem::path& file) {
  return try_lock_at(AT_FDCWD, file.c_str(), file);
}

std::expected<FileLock, std::string> FileLock::try_lock_at(int dir_fd, const char* name,
                                                           const std::filesystem::path& file) {
  // Never through a link, and never a pipe or device planted under the name (opening one
  // could block, and locking it means nothing).
  const int fd =
      ::openat(dir_fd, name, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(file.string() + ": " + std::generic_category().message(errno));
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return std::unexpected(file.string() + ": not a regular file");
  }
  flock range = whole_file(F_WRLCK);
  if (::fcntl(fd, F_OFD_SETLK, &range) != 0) {
    const int err = errno;
    ::close(fd);
    return std::unexpected(file.string() + ": " + std::generic_category().message(err));
  }
  return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(other.handle_), held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() noexcept {
  if (!held_) {
    return;
  }
  held_ = false;
  // Closing alone would free the lock; unlocking first keeps the release explicit. Errors
  // cannot be acted on here.
  flock range = whole_file(F_UNLCK);
  (void)::fcntl(handle_, F_OFD_SETLK, &range);
  (void)::close(handle_);
}

}  // namespace tarvel::platform
