#include "core/cli_config/cli_config.hpp"

#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/json/strict_json.hpp"
#include "core/url/percent_encoding.hpp"
#include "platform/private_file.hpp"
#include "platform/program_environment.hpp"

namespace tarvel::cli_config {
namespace {

constexpr const char* kKeys[] = {"apiBase", "token", "browserPath"};

std::expected<std::optional<std::string>, std::string> optional_text(const nlohmann::json& value,
                                                                     const char* key) {
  if (value.is_null()) {
    return std::nullopt;
  }
  if (value.is_string()) {
    return value.get<std::string>();
  }
  return std::unexpected(std::string("\"") + key + "\" is neither a string nor null");
}

// Larger files are not the tool's configuration.
constexpr std::size_t kMaxConfigBytes = std::size_t{1024} * 1024;

// Whether others may create entries in `dir` (as in /tmp, where the file goes without a home).
bool others_may_write(const std::filesystem::path& dir) {
  std::error_code ec;
  const auto perms = std::filesystem::status(dir.empty() ? "." : dir, ec).permissions();
  return !ec && (perms & std::filesystem::perms::others_write) != std::filesystem::perms::none;
}

// Creates the configuration directory. Inside a directory others may write to, someone may have
// put it there first: it must then be a real directory (not a link) of this user that only this
// user may write to, or the bearer token would land where they can read or redirect it.
std::expected<void, std::string> prepare_directory(const std::filesystem::path& dir) {
  const bool shared_parent = others_may_write(dir.parent_path());
  std::error_code ec;
  if (shared_parent && std::filesystem::is_symlink(dir, ec)) {
    return std::unexpected(dir.string() + ": is a symbolic link");
  }
  if (auto created = platform::create_private_directories(dir); !created) {
    return created;
  }
  // Something that is not a directory may already sit under that name.
  if (!std::filesystem::is_directory(dir, ec)) {
    return std::unexpected(dir.string() + ": " +
                           std::make_error_code(std::errc::file_exists).message());
  }
  if (shared_parent) {
    if (std::filesystem::is_symlink(dir, ec)) {
      return std::unexpected(dir.string() + ": is a symbolic link");
    }
    return platform::check_private_directory(dir);
  }
  return {};
}

// The browser path of the file already at `path`, if it reads cleanly. Anything else
// (no file, unreadable, malformed) just means there is nothing to keep.
std::optional<std::string> kept_browser_path(const std::filesystem::path& path) {
  // Never through a link, never a pipe that would stall the command.
  const auto text = platform::read_regular_file(path, kMaxConfigBytes);
  if (!text) {
    return std::nullopt;
  }
  auto config = parse_cli_config(*text);
  return config ? std::move(config->browser_path) : std::nullopt;
}

}  // namespace

std::filesystem::path cli_config_path(const std::optional<std::string>& home) {
  return platform::path_from_utf8(home.value_or("/tmp")) / ".tarvel" / "config.json";
}

std::filesystem::path cli_config_path_from_environment() {
  const auto home = platform::environment_variable("HOME");
  if (!home || !url::is_valid_utf8(*home)) {
    return cli_config_path(std::nullopt);
  }
  return cli_config_path(home);
}

std::expected<CliConfig, std::string> parse_cli_config(std::string_view text) {
  const auto doc = json::parse_strict(text);
  if (!doc) {
    return std::unexpected(doc.error());
  }
  std::optional<std::string> values[3];
  if (doc->is_object()) {
    for (std::size_t i = 0; i < 3; ++i) {
      const auto it = doc->find(kKeys[i]);
      if (it == doc->end()) {
        continue;
      }
      auto value = optional_text(*it, kKeys[i]);
      if (!value) {
        return std::unexpected(value.error());
      }
      values[i] = std::move(*value);
    }
  } else if (doc->is_array() && doc->size() == 3) {
    for (std::size_t i = 0; i < 3; ++i) {
      auto value = optional_text((*doc)[i], kKeys[i]);
      if (!value) {
        return std::unexpected(value.error());
      }
      values[i] = std::move(*value);
    }
  } else {
    return std::unexpected("expected an object or an array of three values");
  }
  return CliConfig{std::move(values[0]), std::move(values[1]), std::move(values[2])};
}

std::expected<std::string, std::string> serialize_cli_config(const CliConfig& config) {
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  const std::optional<std::string>* fields[] = {&config.api_base, &config.token,
                                                &config.browser_path};
  for (std::size_t i = 0; i < 3; ++i) {
    doc[kKeys[i]] = *fields[i] ? nlohmann::ordered_json(**fields[i]) : nullptr;
  }
  try {
    return doc.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(e.what());
  }
}

std::expected<void, std::string> save_cli_config(const std::filesystem::path& path,
                                                 std::string_view api_base,
                                                 std::string_view token) {
  std::optional<std::string> browser_path = kept_browser_path(path);

  const std::filesystem::path dir = path.parent_path();
  if (!dir.empty()) {
    if (auto prepared = prepare_directory(dir); !prepared) {
      return std::unexpected("创建配置目录失败: " + prepared.error());
    }
  }

  const auto text = serialize_cli_config(
      CliConfig{std::string(api_base), std::string(token), std::move(browser_path)});
  if (!text) {
    return std::unexpected("序列化配置失败: " + text.error());
  }
  // The file carries a bearer token, so it is rewritten readable by its owner only, and never
  // through a link planted under its name.
  if (auto written = platform::write_private_file(path, *text); !written) {
    return std::unexpected("写配置文件失败: " + written.error());
  }
  return {};
}

}  // namespace tarvel::cli_config
