/*
 * Creates and checks directories by path, and passes file reads, writes and appends to the posix
 * functions with AT_FDCWD, which resolves a relative path against the working directory. Creating
 * does not check who owns a directory that already exists; check_private_directory does that as a
 * separate step.
 */
#include "platform/private_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/posix/files_at.hpp"

namespace tarvel::platform {

using posix::failure;

std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir) {
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) {
    return {};
  }
  // Parents come first: for a missing a/b/c, a is made, then a/b, then a/b/c. The comparison ends
  // the recursion at the root, which is its own parent.
  if (dir.has_parent_path() && dir.parent_path() != dir) {
    if (auto parent = create_private_directories(dir.parent_path()); !parent) {
      return parent;
    }
  }
  if (::mkdir(dir.c_str(), 0700) != 0) {
    const int err = errno;
    // Another process may have created it meanwhile; anything else under that name is an error.
    if (err != EEXIST || !std::filesystem::is_directory(dir, ec)) {
      return std::unexpected(failure(dir, err));
    }
  }
  return {};
}

std::expected<void, std::string> check_private_directory(const std::filesystem::path& dir) {
  struct stat st {};
  // stat() follows a link at `dir`, so the target is judged, whereas PrivateDirectory::open
  // refuses the link.
  if (::stat(dir.c_str(), &st) != 0) {
    return std::unexpected(failure(dir, errno));
  }
  return posix::check_private_status(st, dir);
}

std::expected<void, std::string> write_private_file(const std::filesystem::path& file,
                                                    std::string_view content) {
  return posix::write_private_file_at(AT_FDCWD, file.c_str(), file, content);
}

std::expected<void, std::string> append_private_file(const std::filesystem::path& file,
                                                     std::string_view content) {
  return posix::append_private_file_at(AT_FDCWD, file.c_str(), file, content);
}

std::expected<std::string, ReadError> read_regular_file(const std::filesystem::path& file,
                                                        std::size_t max_bytes) {
  return posix::read_regular_file_at(AT_FDCWD, file.c_str(), file, max_bytes);
}

}  // namespace tarvel::platform
