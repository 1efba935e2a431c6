/*
 * Compares two optional sessions in two steps: first their effective user keys, then, if those
 * agree, the credentials themselves.
 */
#include "core/session/session_change.hpp"

namespace tarvel::session {
namespace {

std::optional<std::string> key_of(const std::optional<Session>& session) {
  return session ? std::optional<std::string>(effective_user_key(*session)) : std::nullopt;
}

bool same_credentials(const Session& a, const Session& b) {
  return a.access_token == b.access_token && a.refresh_token == b.refresh_token &&
         a.id_token == b.id_token && a.expires_at == b.expires_at && a.org_id == b.org_id &&
         a.scopes == b.scopes;
}

}  // namespace

std::optional<SessionChange> compare_sessions(const std::optional<Session>& previous,
                                              const std::optional<Session>& current) {
  auto previous_key = key_of(previous);
  auto current_key = key_of(current);
  // Signing in or out also lands here, since a missing session has no key and differs from one
  // that has.
  if (previous_key != current_key) {
    return SessionChange{.new_key = std::move(current_key), .identity_changed = true};
  }
  // With equal keys the sessions are both absent or both present; the tests keep the dereferences
  // valid.
  if (!previous || !current || same_credentials(*previous, *current)) {
    return std::nullopt;
  }
  return SessionChange{.new_key = std::move(current_key), .identity_changed = false};
}

}  // namespace tarvel::session
