#pragma once
// Files that hold secrets, in directories other programs may also reach. Files are created
// readable by the owner only; no call follows a symbolic link at the file's own name, and only
// regular files are read or written, so a link, a pipe or a device planted under a known name
// can neither redirect a write nor stall a reader.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::platform {

// Creates `dir` and any missing parents. Directories created here get mode 0700;
// existing ones are left as they are. The error is a human-readable text.
std::expected<void, std::string> create_private_directories(const std::filesystem::path& dir);

// Succeeds when `dir` is a directory that belongs to the current user and that neither its
// group nor anyone else may write to; otherwise the error says which rule it breaks.
std::expected<void, std::string> check_private_directory(const std::filesystem::path& dir);

// Writes `content` to `file`, creating it with mode 0600 or truncating it. An existing
// file keeps its owner but is narrowed to 0600. The data is flushed to disk before returning.
std::expected<void, std::string> write_private_file(const std::filesystem::path& file,
                                                    std::string_view content);

// Appends `content` to `file`, creating it with mode 0600 when missing.
std::expected<void, std::string> append_private_file(const std::filesystem::path& file,
                                                     std::string_view content);

enum class ReadFailure {
  missing,  // nothing under that name
  refused,  // a link, not a regular file, or larger than allowed
  failed,   // any other error
};

struct ReadError {
  ReadFailure kind;
  std::string text;
};

// The whole content of the regular file `file`, refused when it holds more than `max_bytes`.
std::expected<std::string, ReadError> read_regular_file(const std::filesystem::path& file,
                                                        std::size_t max_bytes);

}  // namespace tarvel::platform
