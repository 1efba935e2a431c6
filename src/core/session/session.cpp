/*
 * Converts between the session file's text and a Session. Reading goes through the strict parser,
 * then key by key through one FirstError, and the record is handed out only if no read failed.
 * Writing uses the same key names, so what serialize_session produces can be read back by
 * parse_session.
 */
#include "core/session/session.hpp"

#include <nlohmann/json.hpp>

#include "core/json/strict_json.hpp"
#include "core/session/json_fields.hpp"

namespace tarvel::session {

std::string effective_user_key(const Session& session) {
  // An empty string counts as unset: user key "" with organisation "acme" gives ":acme", and both
  // empty give "__legacy__".
  if (session.user_key && !session.user_key->empty()) {
    return *session.user_key;
  }
  if (session.org_id && !session.org_id->empty()) {
    return ":" + *session.org_id;
  }
  return "__legacy__";
}

std::expected<Session, std::string> parse_session(std::string_view text) {
  auto doc = json::parse_strict(text);
  if (!doc) {
    return std::unexpected(doc.error());
  }
  if (!doc->is_object()) {
    return std::unexpected("the session file must hold a JSON object");
  }
  const auto& object = *doc;
  fields::FirstError first;
  Session s;
  s.version = first.take(fields::required_uint32(object, "version"));
  s.access_token = first.take(fields::required_string(object, "accessToken"));
  s.refresh_token = first.take(fields::required_string(object, "refreshToken"));
  s.id_token = first.take(fields::optional_string(object, "idToken"));
  s.expires_at = first.take(fields::required_int64(object, "expiresAt"));
  s.org_id = first.take(fields::optional_string(object, "orgId"));
  s.user_key = first.take(fields::optional_string(object, "userKey"));
  // An absent key leaves the list empty, but a null one reaches string_list and is refused.
  if (const auto it = object.find("scopes"); it != object.end()) {
    s.scopes = first.take(fields::string_list(*it, "scopes"));
  }
  s.updated_at = first.take(fields::required_int64(object, "updatedAt"));
  s.updated_by = first.take(fields::required_string(object, "updatedBy"));
  // Failed reads left default values in `s`, so it must not be returned before this check.
  if (first.failed()) {
    return std::unexpected(first.error());
  }
  return s;
}

std::expected<std::string, std::string> serialize_session(const Session& session) {
  // ordered_json keeps insertion order, so the order of these assignments is the order in the
  // file.
  nlohmann::ordered_json out;
  out["version"] = session.version;
  out["accessToken"] = session.access_token;
  out["refreshToken"] = session.refresh_token;
  if (session.id_token) {
    out["idToken"] = *session.id_token;
  }
  out["expiresAt"] = session.expires_at;
  if (session.org_id) {
    out["orgId"] = *session.org_id;
  }
  if (session.user_key) {
    out["userKey"] = *session.user_key;
  }
  out["scopes"] = session.scopes;
  out["updatedAt"] = session.updated_at;
  out["updatedBy"] = session.updated_by;
  // dump throws on a string that is not valid UTF-8; the catch turns that into the error result.
  try {
    return out.dump(2);
  } catch (const nlohmann::json::exception& e) {
    return std::unexpected(std::string(e.what()));
  }
}

}  // namespace tarvel::session
