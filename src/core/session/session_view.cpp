/*
 * Builds what the console sees in two steps: a stored session, or the fact of a logout, becomes a
 * SessionView, and the view becomes JSON in which absent optionals are null.
 */
#include "core/session/session_view.hpp"

namespace tarvel::session {
namespace {

nlohmann::ordered_json string_or_null(const std::optional<std::string>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

}  // namespace

SessionView view_of(const Session& session) {
  // Designated initialisers may leave fields out, so a field added to SessionView but not here
  // compiles and keeps its default.
  return SessionView{
      .logged_out = false,
      .access_token = session.access_token,
      .refresh_token = session.refresh_token,
      .id_token = session.id_token,
      .expires_at = session.expires_at,
      .org_id = session.org_id,
      .user_key = effective_user_key(session),
      .scopes = session.scopes,
      .updated_by = session.updated_by,
      .updated_at = session.updated_at,
  };
}

SessionView logged_out_view() {
  // Tokens, user key and scopes stay empty and both times stay 0.
  SessionView view;
  view.logged_out = true;
  view.updated_by = "logout";
  return view;
}

nlohmann::ordered_json to_json(const SessionView& view) {
  nlohmann::ordered_json out;
  out["loggedOut"] = view.logged_out;
  out["accessToken"] = view.access_token;
  out["refreshToken"] = view.refresh_token;
  out["idToken"] = string_or_null(view.id_token);
  out["expiresAt"] = view.expires_at;
  out["orgId"] = string_or_null(view.org_id);
  out["userKey"] = view.user_key;
  out["scopes"] = view.scopes;
  out["updatedBy"] = view.updated_by;
  out["updatedAt"] = view.updated_at;
  return out;
}

nlohmann::ordered_json to_json(const std::optional<SessionView>& view) {
  // The dereference selects the SessionView overload; passing the optional itself would call this
  // function again without end.
  return view ? to_json(*view) : nlohmann::ordered_json(nullptr);
}

}  // namespace tarvel::session
