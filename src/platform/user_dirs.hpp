#pragma once
// Folders that belong to the current user.

#include <filesystem>
#include <optional>

namespace tarvel::platform {

// The user's home folder (the profile folder on Windows), when it can be determined.
std::optional<std::filesystem::path> home_directory();

}  // namespace tarvel::platform
