#include "core/session/session_file.hpp"

#include <fstream>
#include <sstream>

#include "platform/file_replace.hpp"
#include "platform/private_file.hpp"
#include "platform/process_info.hpp"

namespace tarvel::session {
namespace {

std::optional<std::string> read_whole_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return std::nullopt;
  }
  return std::move(text).str();
}

// A writer killed between its temporary file and the rename leaves a copy of the tokens
// behind. Every writer holds the lock while its temporary file exists, so under the lock
// any such file is abandoned.
void remove_abandoned_temp_files(const SessionPaths& paths) {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(paths.dir, ec)) {
    if (SessionPaths::is_temp_file(entry.path())) {
      std::error_code ignored;
      std::filesystem::remove(entry.path(), ignored);
    }
  }
}

}  // namespace

std::optional<Session> read_session_file(const SessionPaths& paths) {
  const auto text = read_whole_file(paths.session_file);
  if (!text) {
    return std::nullopt;
  }
  auto session = parse_session(*text);
  if (!session) {
    return std::nullopt;
  }
  return std::move(*session);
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

std::expected<void, std::string> write_session_file(const SessionPaths& paths,
                                                    const Session& session) {
  if (auto dir = platform::create_private_directories(paths.dir); !dir) {
    return dir;
  }
  remove_abandoned_temp_files(paths);
  if (const auto stored = read_session_file(paths); stored && is_stale_write(*stored, session)) {
    return {};
  }
  auto text = serialize_session(session);
  if (!text) {
    return std::unexpected(text.error());
  }
  // The file holds bearer tokens: the temporary copy is owner-only from the start, and the
  // rename carries that mode over to the session file.
  const auto temp = paths.temp_file(platform::process_id());
  if (auto written = platform::write_private_file(temp, *text); !written) {
    return written;
  }
  return platform::replace_file(temp, paths.session_file);
}

}  // namespace tarvel::session
