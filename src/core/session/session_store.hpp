#pragma once
// The three session commands of the shell, on the files of the session runtime directory.
// Every local tool that writes the session goes through these, so the lock, the guard and
// the freshness rule hold across processes.
//
// Failure texts are exactly "session lock busy", "session changed", "session io: " and the
// error, or (for a logout marker that cannot be written) the bare error text.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/session/session_view.hpp"
#include "core/session/session_write_guard.hpp"

namespace tarvel::session {

// The arguments of write_session_credential, as the console sends them.
struct SessionWriteRequest {
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expires_at = 0;
  std::optional<std::string> org_id;
  std::optional<std::string> user_key;
  std::vector<std::string> scopes;
  std::string updated_by;
  // Absent means an unguarded write.
  std::optional<SessionWriteGuard> expected_session;
};

// Takes the write arguments from a JSON object with the console's keys: "accessToken",
// "refreshToken", "updatedBy" (strings), "idToken", "orgId", "userKey" (string or null,
// may be absent), "expiresAt" (integer, fractions refused), "scopes" (array of strings),
// "expectedSession" (guard object or null, may be absent). The error names the key.
std::expected<SessionWriteRequest, std::string> parse_session_write_request(
    const nlohmann::json& args);

// Where the store lives and how it tells time. The defaults are what the shell uses;
// tests replace them.
struct SessionStoreOptions {
  // Resolved afresh on every call, so a changed environment takes effect at once.
  std::function<std::filesystem::path()> runtime_dir;
  // Milliseconds since 1970-01-01 UTC, 0 before that.
  std::function<std::int64_t()> now_ms;
  std::chrono::milliseconds lock_budget{5000};
  std::chrono::milliseconds lock_retry_step{50};

  SessionStoreOptions();
};

// The stored session, the logged-out view, or nullopt for an empty store. Takes no lock
// and never fails; the expected is there so all three commands share one shape.
std::expected<std::optional<SessionView>, std::string> read_session_credential(
    const SessionStoreOptions& options = {});

// Stores the session under the lock. A guarded write first checks the guard against the
// store; an older session of the same identity is dropped and still reported as success.
std::expected<void, std::string> write_session_credential(const SessionWriteRequest& request,
                                                          const SessionStoreOptions& options = {});

// Logs out: writes the logout marker, removes the session file, appends an audit line.
std::expected<void, std::string> clear_session_credential(const SessionStoreOptions& options = {});

}  // namespace tarvel::session
