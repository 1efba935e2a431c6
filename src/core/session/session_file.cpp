#include "core/session/session_file.hpp"

#include <charconv>
#include <system_error>

#include "platform/process_info.hpp"

namespace tarvel::session {
namespace {

constexpr std::string_view kTempPrefix = "tarvel-session.tmp.";

// The writer's process id in a temporary file's name, if the name is one.
std::optional<std::uint32_t> temp_file_owner(std::string_view name) {
  if (!name.starts_with(kTempPrefix)) {
    return std::nullopt;
  }
  const auto digits = name.substr(kTempPrefix.size());
  std::uint32_t pid = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  return pid;
}

}  // namespace

std::expected<platform::PrivateDirectory, std::string> open_runtime_directory(
    const SessionPaths& paths) {
  return platform::PrivateDirectory::open(paths.dir);
}

std::optional<Session> read_session_file(const SessionPaths& paths) {
  const auto dir = open_runtime_directory(paths);
  if (!dir) {
    return std::nullopt;
  }
  return read_session_file(*dir);
}

std::optional<Session> read_session_file(const platform::PrivateDirectory& dir) {
  const auto text = dir.read_file(kSessionFileName, kMaxSessionFileBytes);
  if (!text) {
    return std::nullopt;
  }
  auto session = parse_session(*text);
  if (!session) {
    return std::nullopt;
  }
  return std::move(*session);
}

void remove_abandoned_temp_files(const platform::PrivateDirectory& dir) {
  const auto self = platform::process_id();
  for (const std::string& name : dir.entry_names()) {
    const auto pid = temp_file_owner(name);
    // Under the lock this process writes no file of its own either, so one with its id was
    // left by an earlier failure (or put there by someone else).
    if (pid && (*pid == self || !platform::process_exists(*pid))) {
      [[maybe_unused]] const auto removed = dir.remove_file(name);
    }
  }
}

bool is_stale_write(const Session& stored, const Session& incoming) {
  if (effective_user_key(stored) != effective_user_key(incoming)) {
    return false;
  }
  const bool same_tokens = stored.access_token == incoming.access_token &&
                           stored.refresh_token == incoming.refresh_token;
  // The same tokens may be written again with the same expiry (to record who wrote
  // them); new tokens must expire strictly later than the stored ones.
  return same_tokens ? stored.expires_at > incoming.expires_at
                     : stored.expires_at >= incoming.expires_at;
}

std::expected<void, std::string> write_session_file(const platform::PrivateDirectory& dir,
                                                    const Session& session) {
  if (const auto stored = read_session_file(dir); stored && is_stale_write(*stored, session)) {
    return {};
  }
  auto text = serialize_session(session);
  if (!text) {
    return std::unexpected(text.error());
  }
  // The file holds bearer tokens: the temporary copy is owner-only from the start, and the
  // rename carries that mode over to the session file. A failed write leaves no copy behind.
  const auto temp = temp_file_name(platform::process_id());
  auto written = dir.write_file(temp, *text);
  if (written) {
    written = dir.replace_file(temp, kSessionFileName);
  }
  if (!written) {
    [[maybe_unused]] const auto removed = dir.remove_file(temp);
  }
  return written;
}

}  // namespace tarvel::session
