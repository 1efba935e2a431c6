#pragma once
// The POSIX file operations behind private_file.hpp and private_directory.hpp, relative to a
// directory descriptor (AT_FDCWD for a plain path). `shown` is the path used in messages.

#include <sys/stat.h>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/private_file.hpp"

namespace tarvel::platform::posix {

std::string failure(const std::filesystem::path& shown, int err);

// Whether `st` describes a directory of the current user that only that user may write to.
std::expected<void, std::string> check_private_status(const struct stat& st,
                                                      const std::filesystem::path& shown);

std::expected<void, std::string> write_private_file_at(int dir_fd, const char* name,
                                                       const std::filesystem::path& shown,
                                                       std::string_view content);
std::expected<void, std::string> append_private_file_at(int dir_fd, const char* name,
                                                        const std::filesystem::path& shown,
                                                        std::string_view content);
std::expected<std::string, ReadError> read_regular_file_at(int dir_fd, const char* name,
                                                           const std::filesystem::path& shown,
                                                           std::size_t max_bytes);

}  // namespace tarvel::platform::posix
