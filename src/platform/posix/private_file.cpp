#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace tarvel::platform {
namespace {

std::string errno_text(int err) {
  return std::generic_category().message(err);
}

}  // namespace

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    return {};
  }
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_private_directories(dir.parent_path()); !parent) {
      return parent;
    }
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int err = errno;
    // Another process may have created it meanwhile; anything else under that name is an error.
    if (err != EEXIST || !std::filesystem::is_directory(dir, ec)) {
      return std::unexpected(dir.string() + ": " + errno_text(err));
    }
  }
  return {};
}

std::expected<void, std::string> write_private_file(const std::filesystem::path& file,
                                                    std::string_view content) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return std::unexpected(file.string() + ": " + errno_text(errno));
  }
  auto fail = [&](int err) -> std::expected<void, std::string> {
    ::close(fd);
    return std::unexpected(file.string() + ": " + errno_text(err));
  };
  if (::fchmod(fd, 0600) != 0) {
    return fail(errno);
  }
  const char* data = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return fail(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) {
    return fail(errno);
  }
  if (::close(fd) != 0) {
    return std::unexpected(file.string() + ": " + errno_text(errno));
  }
  return {};
}

}  // namespace tarvel::platform
