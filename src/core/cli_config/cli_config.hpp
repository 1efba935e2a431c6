#pragma once
// The configuration file of the companion command-line tool: server address, bearer token
// and a browser path that only the tool's user edits. tarvel-session rewrites the first two and
// keeps the third.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::cli_config {

struct CliConfig {
  std::optional<std::string> api_base;
  std::optional<std::string> token;
  std::optional<std::string> browser_path;

  bool operator==(const CliConfig&) const = default;
};

// <home>/.tarvel/config.json, with "/tmp" standing in when there is no usable home.
std::filesystem::path cli_config_path(const std::optional<std::string>& home);

// The same, with the home taken from the environment variable "HOME".
std::filesystem::path cli_config_path_from_environment();

// Reads a file's text: an object whose three keys may be absent or null (other keys are
// ignored), or an array of exactly three such values in key order. Repeated keys and
// values that are neither string nor null are refused.
std::expected<CliConfig, std::string> parse_cli_config(std::string_view text);

// The file form: the three keys in order, two-space indentation, null for a missing value,
// non-ASCII characters as UTF-8, no newline at the end.
std::expected<std::string, std::string> serialize_cli_config(const CliConfig& config);

// Rewrites the file at `path` with the given address and token, keeping "browserPath" from
// the file already there when it reads cleanly. The file is private to the user (it holds a
// bearer token). Failure texts are the user-facing Chinese messages.
std::expected<void, std::string> save_cli_config(const std::filesystem::path& path,
                                                 std::string_view api_base, std::string_view token);

}  // namespace tarvel::cli_config
