#include "platform/file_replace.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/files_at.hpp"

namespace tarvel::platform {

using posix::failure;

std::expected<void, std::string> replace_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  // rename() replaces the target atomically within one file system.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(failure(to, errno));
  }
  // The new name lives in the directory: until that is on disk, a crash can bring back the old
  // file (or none) even though the data of the new one was flushed.
  const auto dir = to.has_parent_path() ? to.parent_path() : std::filesystem::path(".");
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    return std::unexpected(failure(dir, errno));
  }
  const int synced = ::fsync(fd);
  const int err = errno;
  ::close(fd);
  if (synced != 0) {
    return std::unexpected(failure(dir, err));
  }
  return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& file) {
  if (::unlink(file.c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(failure(file, errno));
  }
  return {};
}

}  // namespace tarvel::platform
