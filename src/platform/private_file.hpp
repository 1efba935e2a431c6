#pragma once
// Files that hold secrets: created readable by the owner only.

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::platform {

// Creates `dir` and any missing parents. Directories created here get mode 0700;
// existing ones are left as they are. The error is a human-readable text.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

// Writes `content` to `file`, creating it with mode 0600 or truncating it. An existing
// file keeps its owner but is narrowed to 0600. The data is flushed to disk before returning.
std::expected<void, std::string> write_private_file(const std::filesystem::path& file,
                                                    std::string_view content);

}  // namespace tarvel::platform
