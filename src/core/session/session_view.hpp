#pragma once
// What a read of the store returns to the console: the stored session with its effective
// user key, or the logged-out placeholder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/session/session.hpp"

namespace tarvel::session {

struct SessionView {
  bool logged_out = false;
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expires_at = 0;
  std::optional<std::string> org_id;
  std::string user_key;  // always the effective user key
  std::vector<std::string> scopes;
  std::string updated_by;
  std::int64_t updated_at = 0;

  bool operator==(const SessionView&) const = default;
};

SessionView view_of(const Session& session);

// The view returned while only the logout marker is present.
SessionView logged_out_view();

// The view as the console receives it, keys in their fixed order ("loggedOut" first).
// ordered_json keeps that order; converting to nlohmann::json would sort the keys.
nlohmann::ordered_json to_json(const SessionView& view);

// A read result as JSON: the view, or null.
nlohmann::ordered_json to_json(const std::optional<SessionView>& view);

}  // namespace tarvel::session
