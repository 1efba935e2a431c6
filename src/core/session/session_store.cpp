/*
 * Reads, writes and clears the stored session on behalf of callers. Writing and clearing follow
 * one order: refuse an untrusted directory, take the lock, remove abandoned temporary files, then
 * change the session file and the logout marker through the locked directory handle. Reading takes
 * no lock and looks at the session file before the marker, so the order in which the other two
 * touch those files decides what a concurrent reader sees.
 */
#include "core/session/session_store.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "core/session/audit_log.hpp"
#include "core/session/json_fields.hpp"
#include "core/session/session_file.hpp"
#include "core/session/session_lock.hpp"
#include "core/session/session_paths.hpp"
#include "platform/clock.hpp"

namespace tarvel::session {
namespace {

constexpr const char* kLockBusy = "session lock busy";
constexpr const char* kChanged = "session changed";

std::string io_error(const std::string& text) {
  return "session io: " + text;
}

// A clock set before 1970 would give a negative time; it is stored as 0.
std::int64_t now_or_zero(const SessionStoreOptions& options) {
  return std::max<std::int64_t>(options.now_ms(), 0);
}

// The lock comes with the directory handle the store works through until it is released.
std::optional<SessionLock> lock_store(const SessionPaths& paths,
                                      const SessionStoreOptions& options) {
  return acquire_session_lock(paths.dir, options.lock_budget, options.lock_retry_step);
}

// An existing directory that another user owns or may write to, or a link in its place, is
// refused at once with the reason rather than waited on. A missing one is created private by
// the lock step, which checks again on the handle it then works through.
std::expected<void, std::string> check_existing_directory(const SessionPaths& paths) {
  std::error_code ec;
  // symlink_status does not follow links, so a link whose target is gone still counts as existing
  // and goes on to the check below.
  if (!std::filesystem::exists(std::filesystem::symlink_status(paths.dir, ec))) {
    return {};
  }
  if (auto trusted = open_runtime_directory(paths); !trusted) {
    return std::unexpected(io_error(trusted.error()));
  }
  return {};
}

}  // namespace

// Both defaults are functions called during each operation, so a changed
// TARVEL_SESSION_RUNTIME_DIR takes effect on the next call.
SessionStoreOptions::SessionStoreOptions()
    : runtime_dir(session_runtime_dir), now_ms(platform::system_time_ms) {}

std::expected<SessionWriteRequest, std::string> parse_session_write_request(
    const nlohmann::json& args) {
  if (!args.is_object()) {
    return std::unexpected("the arguments must be a JSON object");
  }
  fields::FirstError first;
  SessionWriteRequest request;
  request.access_token = first.take(fields::required_string(args, "accessToken"));
  request.refresh_token = first.take(fields::required_string(args, "refreshToken"));
  request.id_token = first.take(fields::optional_string(args, "idToken"));
  request.expires_at = first.take(fields::required_int64(args, "expiresAt"));
  request.org_id = first.take(fields::optional_string(args, "orgId"));
  request.user_key = first.take(fields::optional_string(args, "userKey"));
  request.scopes = first.take(fields::required_string_list(args, "scopes"));
  request.updated_by = first.take(fields::required_string(args, "updatedBy"));
  // An absent or null guard leaves expected_session unset, and the write then skips the comparison
  // with the stored state.
  if (const auto it = args.find("expectedSession"); it != args.end() && !it->is_null()) {
    request.expected_session = first.take(parse_session_write_guard(*it));
  }
  if (first.failed()) {
    return std::unexpected(first.error());
  }
  return request;
}

std::expected<std::optional<SessionView>, std::string> read_session_credential(
    const SessionStoreOptions& options) {
  // A directory that cannot be opened gives the same empty result as one with neither session nor
  // marker; the reason is not passed on.
  const auto dir = open_runtime_directory(SessionPaths(options.runtime_dir()));
  if (!dir) {
    return std::optional<SessionView>();
  }
  // The session file wins over the marker. A write stores the session before removing the marker,
  // and a logout sets the marker before removing the session, so for a moment both exist and
  // readers still get the session.
  if (const auto stored = read_session_file(*dir)) {
    return view_of(*stored);
  }
  if (dir->has_entry(kLogoutMarkerName)) {
    return logged_out_view();
  }
  return std::optional<SessionView>();
}

std::expected<void, std::string> write_session_credential(const SessionWriteRequest& request,
                                                          const SessionStoreOptions& options) {
  // Taken before waiting for the lock: "updatedAt" tells when the write was asked for.
  const Session incoming{
      .version = 1,
      .access_token = request.access_token,
      .refresh_token = request.refresh_token,
      .id_token = request.id_token,
      .expires_at = request.expires_at,
      .org_id = request.org_id,
      .user_key = request.user_key,
      .scopes = request.scopes,
      .updated_at = now_or_zero(options),
      .updated_by = request.updated_by,
  };
  const SessionPaths paths(options.runtime_dir());
  if (auto trusted = check_existing_directory(paths); !trusted) {
    return trusted;
  }
  // Must stay alive until the function returns: `dir` refers into it, and its destruction releases
  // the lock on every path out.
  const auto lock = lock_store(paths, options);
  if (!lock) {
    return std::unexpected(kLockBusy);
  }
  const platform::PrivateDirectory& dir = lock->dir;
  // Needs the lock, because it also deletes a file under this process's own temporary name, which
  // could otherwise be another thread's write in progress.
  remove_abandoned_temp_files(dir);
  // Compared under the lock, so no other writer that takes the lock can change the session between
  // this check and the write.
  if (request.expected_session && !guard_matches(*request.expected_session, read_session_file(dir),
                                                 dir.has_entry(kLogoutMarkerName))) {
    return std::unexpected(kChanged);
  }
  if (auto written = write_session_file(dir, incoming); !written) {
    return std::unexpected(io_error(written.error()));
  }
  // Also after a write dropped as stale: the caller did sign in, so the store is no
  // longer logged out.
  [[maybe_unused]] const auto unmarked = dir.remove_file(kLogoutMarkerName);
  return {};
}

std::expected<void, std::string> clear_session_credential(const SessionStoreOptions& options) {
  const SessionPaths paths(options.runtime_dir());
  if (auto trusted = check_existing_directory(paths); !trusted) {
    return trusted;
  }
  const auto lock = lock_store(paths, options);
  if (!lock) {
    return std::unexpected(kLockBusy);
  }
  const platform::PrivateDirectory& dir = lock->dir;
  remove_abandoned_temp_files(dir);
  // Marked before the session file goes: if this fails, the session is still stored and the logout
  // reports failure. In the other order, a stop between the steps would leave neither file, which
  // reads as no session rather than as logged out.
  if (auto marked = dir.write_file(kLogoutMarkerName, std::to_string(now_or_zero(options)));
      !marked) {
    return std::unexpected(marked.error());
  }
  if (auto removed = dir.remove_file(kSessionFileName); !removed) {
    return std::unexpected(io_error(removed.error()));
  }
  // Comes last, so a line is added only once the marker is written and the session file removal
  // has succeeded, and the lock is still held.
  append_logout_record(dir, now_or_zero(options));
  return {};
}

}  // namespace tarvel::session
