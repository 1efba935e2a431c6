/*
 * Passes arguments, environment values and paths through as plain bytes, with no conversion and
 * nothing to switch for the standard streams.
 */
#include "platform/program_environment.hpp"

#include <cstdlib>

namespace tarvel::platform {

std::vector<std::string> program_arguments(int argc, char** argv) {
  // An argc of 0 gives an empty range; 3 gives argv[1] and argv[2].
  return {argv + (argc > 0 ? 1 : 0), argv + argc};
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void use_binary_standard_streams() {}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(text);
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return path.string();
}

}  // namespace tarvel::platform
