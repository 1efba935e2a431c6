/*
 * Reads a guard out of JSON and compares it with the stored session, field by field, so that one
 * differing value is enough to reject the write.
 */
#include "core/session/session_write_guard.hpp"

#include "core/session/json_fields.hpp"

namespace tarvel::session {

std::expected<SessionWriteGuard, std::string> parse_session_write_guard(
    const nlohmann::json& value) {
  if (!value.is_object()) {
    return std::unexpected("\"expectedSession\" must be an object or null");
  }
  fields::FirstError first;
  SessionWriteGuard guard;
  guard.access_token = first.take(fields::optional_string(value, "accessToken"));
  guard.refresh_token = first.take(fields::optional_string(value, "refreshToken"));
  guard.user_key = first.take(fields::optional_string(value, "userKey"));
  guard.updated_at = first.take(fields::optional_int64(value, "updatedAt"));
  // The prefix shows that the bad key sits inside the guard, since the write request has keys such
  // as "accessToken" at its top level too.
  if (first.failed()) {
    return std::unexpected("\"expectedSession\": " + first.error());
  }
  return guard;
}

bool guard_matches(const SessionWriteGuard& guard, const std::optional<Session>& stored,
                   bool logout_marker_exists) {
  if (!stored) {
    // A caller that has not seen the logout must not bring the session back.
    return !guard.access_token && !guard.refresh_token && !guard.user_key && !guard.updated_at &&
           !logout_marker_exists;
  }
  // A null guard field equals no stored value, so a guard that leaves out one field fails here.
  // The logout marker plays no part while a session is stored.
  return guard.access_token == stored->access_token &&
         guard.refresh_token == stored->refresh_token &&
         guard.user_key == effective_user_key(*stored) && guard.updated_at == stored->updated_at;
}

}  // namespace tarvel::session
