#pragma once
// Replaces one file by another in a single step, so readers see the old or the new file,
// never a half-written one; and removes a file that readers may still have open.

#include <expected>
#include <filesystem>
#include <string>

namespace tarvel::platform {

// Moves `from` over `to`, replacing `to` if it exists, and flushes the directory so the
// replacement survives a crash. On failure `from` stays in place.
std::expected<void, std::string> replace_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to);

// Removes `file`; a file that is not there counts as removed.
std::expected<void, std::string> remove_file(const std::filesystem::path& file);

}  // namespace tarvel::platform
