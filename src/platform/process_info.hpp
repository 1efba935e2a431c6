#pragma once
// Facts about the running process.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace tarvel::platform {

std::uint32_t process_id();

// Whether a process with this id exists (it may belong to another user).
bool process_exists(std::uint32_t pid);

// Full path of the running program, when the system can tell it; still its path after the
// file has been removed or replaced while it runs.
std::optional<std::filesystem::path> executable_path();

}  // namespace tarvel::platform
