#pragma once
// The caller's belief about the stored session, checked under the lock before a write so
// that a writer who has not seen the latest change cannot overwrite it.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/session/session.hpp"

namespace tarvel::session {

struct SessionWriteGuard {
  std::optional<std::string> access_token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> user_key;  // compared with the effective user key
  std::optional<std::int64_t> updated_at;

  bool operator==(const SessionWriteGuard&) const = default;
};

// Takes a guard from a JSON object with the keys "accessToken", "refreshToken",
// "userKey" (string or null) and "updatedAt" (integer or null); absent keys mean null and
// other keys are ignored. Repeated keys are caught by the strict reader of the whole text
// (tarvel::json::parse_strict), since a parsed object no longer shows them.
std::expected<SessionWriteGuard, std::string> parse_session_write_guard(
    const nlohmann::json& value);

// True when the guard describes the store: every value equal to the stored session, or,
// with no session stored, all values null and no logout marker.
bool guard_matches(const SessionWriteGuard& guard, const std::optional<Session>& stored,
                   bool logout_marker_exists);

}  // namespace tarvel::session
