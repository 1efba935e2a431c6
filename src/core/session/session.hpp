#pragma once
// The stored session record and its file format. The file is shared with other local
// tools, so both the exact written form and the rules for refusing a file live here.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::session {

// One signed-in session as kept in "tarvel-session.json". Times are milliseconds since
// 1970-01-01 UTC.
struct Session {
  std::uint32_t version = 1;
  std::string access_token;
  std::string refresh_token;
  std::optional<std::string> id_token;
  std::int64_t expires_at = 0;
  std::optional<std::string> org_id;
  // As computed by the writer; compare identities with effective_user_key instead.
  std::optional<std::string> user_key;
  std::vector<std::string> scopes;
  std::int64_t updated_at = 0;
  std::string updated_by;

  bool operator==(const Session&) const = default;
};

// The key that identifies the stored identity: "userKey" when set, else ":" and the
// organisation id, else "__legacy__".
std::string effective_user_key(const Session& session);

// Reads the file's text. Refuses anything but one object with the required keys of the
// right kinds: repeated keys, fractional or out-of-range integers, a negative version,
// null scopes and trailing garbage all make the text invalid. The error says why.
std::expected<Session, std::string> parse_session(std::string_view text);

// The exact file form: keys in fixed order, two-space indentation, absent optional keys
// omitted, no newline at the end. Fails only for strings that are not valid UTF-8.
std::expected<std::string, std::string> serialize_session(const Session& session);

}  // namespace tarvel::session
