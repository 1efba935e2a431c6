#include "platform/file_replace.hpp"

#include <cstdio>
#include <system_error>

namespace tarvel::platform {

std::expected<void, std::string> replace_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  // rename() replaces the target atomically within one file system.
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    return std::unexpected(to.string() + ": " + std::generic_category().message(errno));
  }
  return {};
}

}  // namespace tarvel::platform
