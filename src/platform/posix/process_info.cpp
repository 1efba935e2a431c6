#include "platform/process_info.hpp"

#include <unistd.h>

#include <system_error>

namespace tarvel::platform {

std::uint32_t process_id() {
  return static_cast<std::uint32_t>(::getpid());
}

std::optional<std::filesystem::path> executable_path() {
  std::error_code ec;
  auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || path.empty()) {
    return std::nullopt;
  }
  return path;
}

}  // namespace tarvel::platform
