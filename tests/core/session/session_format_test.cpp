// The session file is read by other programs, so its exact form and the rules for
// refusing a file are checked byte for byte.

#include <gtest/gtest.h>

#include "core/json/strict_json.hpp"
#include "core/session/session.hpp"
#include "core/session/session_store.hpp"
#include "core/session/session_view.hpp"
#include "core/session/session_write_guard.hpp"

namespace tarvel::session {
namespace {

// Fills all the optional fields and includes a quote that needs escaping and text outside ASCII.
// The user key differs from what the organisation alone would give (":org-1"), so tests can tell
// which of the two was used.
Session full_session() {
  return Session{
      .version = 1,
      .access_token = "acc\"ess",
      .refresh_token = "ref",
      .id_token = "id",
      .expires_at = 1700000000000,
      .org_id = "org-1",
      .user_key = "sub:org-1",
      .scopes = {"buyer:cluster:read", "platform:admin"},
      .updated_at = 1699999999999,
      .updated_by = "控制台",
  };
}

TEST(SessionFile, WritesKeysInOrderWithTwoSpaceIndentAndNoTrailingNewline) {
  EXPECT_EQ(*serialize_session(full_session()),
            "{\n"
            "  \"version\": 1,\n"
            "  \"accessToken\": \"acc\\\"ess\",\n"
            "  \"refreshToken\": \"ref\",\n"
            "  \"idToken\": \"id\",\n"
            "  \"expiresAt\": 1700000000000,\n"
            "  \"orgId\": \"org-1\",\n"
            "  \"userKey\": \"sub:org-1\",\n"
            "  \"scopes\": [\n"
            "    \"buyer:cluster:read\",\n"
            "    \"platform:admin\"\n"
            "  ],\n"
            "  \"updatedAt\": 1699999999999,\n"
            "  \"updatedBy\": \"控制台\"\n"
            "}");
}

// Absent optional values are left out of the file instead of being written as null. Version 1 and
// updatedAt 0 come from the defaults of Session, and a negative expiry is written as it is.
TEST(SessionFile, OmitsAbsentOptionalKeysAndWritesEmptyScopesInline) {
  Session s;
  s.access_token = "a";
  s.refresh_token = "r";
  s.expires_at = -5;
  s.updated_by = "t";
  EXPECT_EQ(*serialize_session(s),
            "{\n  \"version\": 1,\n  \"accessToken\": \"a\",\n  \"refreshToken\": \"r\",\n"
            "  \"expiresAt\": -5,\n  \"scopes\": [],\n  \"updatedAt\": 0,\n"
            "  \"updatedBy\": \"t\"\n}");
}

TEST(SessionFile, RefusesToWriteStringsThatAreNotUtf8) {
  Session s = full_session();
  // The bytes 0xff and 0xfe cannot occur anywhere in UTF-8, so there is no valid JSON string for
  // them and serializing returns an error.
  s.updated_by = "\xff\xfe";
  EXPECT_FALSE(serialize_session(s).has_value());
}

// Compares whole sessions, so a field that is written but not read back, or the reverse, fails
// here even if the layout test was updated along with it.
TEST(SessionFile, ReadsBackWhatItWrites) {
  const auto parsed = parse_session(*serialize_session(full_session()));
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(*parsed, full_session());
}

// Has the required members except version, and no braces. That lets a case supply its own version,
// or leave it out, without creating a duplicate key.
constexpr const char* kMinimal =
    R"("accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"u")";

// The extra text must bring its own leading comma: with(R"(,"version":7)") gives a complete
// object, while with("") gives one that lacks only its version.
std::string with(const std::string& extra) {
  return std::string("{") + kMinimal + extra + "}";
}

TEST(SessionFile, AcceptsWhatStandardJsonAllows) {
  struct Case {
    std::string text;
    std::uint32_t version;
    std::vector<std::string> scopes;
    std::optional<std::string> id_token;
  };
  // Version may be any unsigned 32-bit number up to 4294967295, not just the 1 that is written.
  // Scopes keep their order and may be absent, null optional values read as absent, unknown keys
  // are ignored, and neither key order nor trailing whitespace matters.
  const Case cases[] = {
      {with(R"(,"version":1)"), 1, {}, std::nullopt},
      {with(R"(,"version":7)"), 7, {}, std::nullopt},
      {with(R"(,"version":4294967295)"), 4294967295U, {}, std::nullopt},
      {with(R"(,"version":1,"scopes":["b","a"])"), 1, {"b", "a"}, std::nullopt},
      {with(R"(,"version":1,"idToken":null,"orgId":null,"extra":{"x":[1.5]})"),
       1,
       {},
       std::nullopt},
      {with(R"(,"version":1,"idToken":"i")") + " \n\t", 1, {}, "i"},
      {R"({"version":2,"updatedBy":"u","updatedAt":6,"expiresAt":5,"refreshToken":"r","accessToken":"a"})",
       2,
       {},
       std::nullopt},
  };
  // The cases share the same token, expiry and update time, so those are checked against fixed
  // values for all of them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_session(c.text);
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->version, c.version);
    EXPECT_EQ(parsed->scopes, c.scopes);
    EXPECT_EQ(parsed->id_token, c.id_token);
    EXPECT_EQ(parsed->access_token, "a");
    EXPECT_EQ(parsed->expires_at, 5);
    EXPECT_EQ(parsed->updated_at, 6);
  }
}

TEST(SessionFile, RefusesInvalidFiles) {
  // Integers must be written as integers: 5.0 is refused just like 5.5. The limits are tested one
  // step outside, with 4294967296 for the 32-bit version and 9223372036854775808, which is 2^63,
  // for the signed 64-bit expiry. Scopes may be missing but not null, unlike the optional strings,
  // where null is fine but another type is not.
  const std::string cases[] = {
      "",
      "null",
      "[]",
      R"({"version":1,"accessToken":"a")",  // truncated
      with(R"(,"version":1)") + "x",        // trailing garbage
      with(R"(,"version":1)") + "{}",       // a second value
      with(R"(,"version":1,"version":1)"),  // repeated key
      with(R"(,"version":1,"scopes":["a"],"scopes":[])"),
      with(R"(,"version":-1)"),          // negative version
      with(R"(,"version":4294967296)"),  // beyond 32 bits
      with(R"(,"version":1.5)"),
      with(R"(,"version":"1")"),
      with(""),  // version missing
      R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5.5,"updatedAt":6,"updatedBy":"u"})",
      R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5.0,"updatedAt":6,"updatedBy":"u"})",
      R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":9223372036854775808,"updatedAt":6,"updatedBy":"u"})",
      R"({"version":1,"accessToken":7,"refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"u"})",
      R"({"version":1,"refreshToken":"r","expiresAt":5,"updatedAt":6,"updatedBy":"u"})",
      R"({"version":1,"accessToken":"a","refreshToken":"r","expiresAt":5,"updatedAt":6})",
      with(R"(,"version":1,"scopes":null)"),
      with(R"(,"version":1,"scopes":["a",1])"),
      with(R"(,"version":1,"idToken":5)"),
      with(R"(,"version":1,"userKey":false)"),
  };
  for (const auto& text : cases) {
    EXPECT_FALSE(parse_session(text).has_value()) << text;
  }
}

TEST(EffectiveUserKey, PrefersUserKeyThenOrganisationThenLegacy) {
  struct Case {
    std::optional<std::string> user_key;
    std::optional<std::string> org_id;
    std::string expected;
  };
  // An empty string counts as absent at both steps. With user key "" and organisation "org" the
  // result is ":org"; with no user key and an empty organisation it falls through to "__legacy__".
  const Case cases[] = {
      {"sub:org", "org", "sub:org"},    {"", "org", ":org"},
      {std::nullopt, "org", ":org"},    {std::nullopt, "", "__legacy__"},
      {"", std::nullopt, "__legacy__"},
  };
  for (const auto& c : cases) {
    Session s;
    s.user_key = c.user_key;
    s.org_id = c.org_id;
    EXPECT_EQ(effective_user_key(s), c.expected);
  }
}

// Unlike the session file, the view writes absent values as null and carries the computed key:
// with the user key removed, org-1 yields ":org-1". Comparing the dumped text also pins the member
// order.
TEST(SessionViewJson, CarriesTheEffectiveKeyInFixedOrder) {
  Session s = full_session();
  s.user_key = std::nullopt;
  s.id_token = std::nullopt;
  EXPECT_EQ(to_json(std::optional(view_of(s))).dump(),
            R"({"loggedOut":false,"accessToken":"acc\"ess","refreshToken":"ref","idToken":null,)"
            R"("expiresAt":1700000000000,"orgId":"org-1","userKey":":org-1",)"
            R"("scopes":["buyer:cluster:read","platform:admin"],"updatedBy":"控制台",)"
            R"("updatedAt":1699999999999})");
  // Being logged out is an object with empty fields, whereas having no session at all is a plain
  // null, so a caller can tell the two apart.
  EXPECT_EQ(to_json(std::optional(logged_out_view())).dump(),
            R"({"loggedOut":true,"accessToken":"","refreshToken":"","idToken":null,"expiresAt":0,)"
            R"("orgId":null,"userKey":"","scopes":[],"updatedBy":"logout","updatedAt":0})");
  EXPECT_EQ(to_json(std::optional<SessionView>()).dump(), "null");
}

TEST(SessionWriteGuard, ParsesNullsAbsentKeysAndRefusesWrongKinds) {
  // Unknown members such as "other" are ignored.
  const auto all = parse_session_write_guard(nlohmann::json::parse(
      R"({"accessToken":"a","refreshToken":"r","userKey":"k","updatedAt":5,"other":1})"));
  ASSERT_TRUE(all.has_value()) << all.error();
  EXPECT_EQ(*all, (SessionWriteGuard{"a", "r", "k", 5}));
  // A null member and members that are not there give the same guard, with nothing set.
  const auto none = parse_session_write_guard(nlohmann::json::parse(R"({"userKey":null})"));
  ASSERT_TRUE(none.has_value());
  EXPECT_EQ(*none, SessionWriteGuard{});

  // These are all well-formed JSON, so the refusal comes from the guard's type checks and not from
  // the JSON parser.
  for (const char* bad : {R"([])", R"("x")", R"({"accessToken":1})", R"({"updatedAt":"5"})",
                          R"({"updatedAt":5.5})", R"({"userKey":[]})"}) {
    EXPECT_FALSE(parse_session_write_guard(nlohmann::json::parse(bad)).has_value()) << bad;
  }
}

TEST(SessionWriteGuard, MatchesOnlyTheExactStoredSession) {
  Session stored = full_session();
  // The third value is the effective user key and the last one the update time, both exactly as
  // full_session() yields them.
  const SessionWriteGuard exact{"acc\"ess", "ref", "sub:org-1", 1699999999999};
  EXPECT_TRUE(guard_matches(exact, stored, false));
  EXPECT_TRUE(guard_matches(exact, stored, true)) << "a stale marker does not matter";

  // Changes one field of a fresh copy of the exact guard, so each failing check below is due to
  // that field alone.
  auto off = [&](auto change) {
    SessionWriteGuard g = exact;
    change(g);
    return guard_matches(g, stored, false);
  };
  EXPECT_FALSE(off([](auto& g) { g.updated_at = 1699999999998; }));
  // A field left empty in the guard is not a wildcard: against a stored session it is a mismatch.
  EXPECT_FALSE(off([](auto& g) { g.updated_at = std::nullopt; }));
  EXPECT_FALSE(off([](auto& g) { g.access_token = "ACC\"ESS"; }));
  EXPECT_FALSE(off([](auto& g) { g.refresh_token = std::nullopt; }));
  EXPECT_FALSE(off([](auto& g) { g.user_key = "sub:org-2"; }));

  // Compared with the effective key, not the stored one.
  stored.user_key = std::nullopt;
  // Without a stored user key the effective key becomes ":org-1", so the guard that still says
  // "sub:org-1" stops matching. Once the organisation is gone too, it becomes "__legacy__".
  EXPECT_FALSE(guard_matches(exact, stored, false));
  EXPECT_TRUE(guard_matches({"acc\"ess", "ref", ":org-1", 1699999999999}, stored, false));
  stored.org_id = std::nullopt;
  EXPECT_TRUE(guard_matches({"acc\"ess", "ref", "__legacy__", 1699999999999}, stored, false));

  // With no stored session only the guard with nothing set matches, and only while there is no
  // logout marker. An update time of 0 is a value, not an absent field, so it does not match.
  EXPECT_TRUE(guard_matches({}, std::nullopt, false));
  EXPECT_FALSE(guard_matches({}, std::nullopt, true));
  EXPECT_FALSE(guard_matches({std::nullopt, std::nullopt, std::nullopt, 0}, std::nullopt, false));
}

TEST(SessionWriteRequest, TakesTheConsoleArguments) {
  // Covers both ways of leaving out an optional argument: idToken is null and userKey is missing,
  // and both end up empty. The negative expiry is accepted.
  const auto request = parse_session_write_request(nlohmann::json::parse(
      R"({"accessToken":"a","refreshToken":"r","idToken":null,"expiresAt":-3,"orgId":"o",)"
      R"("scopes":["s"],"updatedBy":"me","expectedSession":{"updatedAt":4}})"));
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->access_token, "a");
  EXPECT_EQ(request->id_token, std::nullopt);
  EXPECT_EQ(request->expires_at, -3);
  EXPECT_EQ(request->org_id, "o");
  EXPECT_EQ(request->user_key, std::nullopt);
  EXPECT_EQ(request->scopes, std::vector<std::string>{"s"});
  EXPECT_EQ(request->updated_by, "me");
  EXPECT_EQ(request->expected_session, (SessionWriteGuard{{}, {}, {}, 4}));

  // Null and missing both mean an unguarded write. That differs from a guard object with nothing
  // set, which demands that the store has neither a session nor a logout marker.
  for (const char* unguarded : {R"(,"expectedSession":null)", ""}) {
    const auto r = parse_session_write_request(nlohmann::json::parse(
        std::string(R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[],)"
                    R"("updatedBy":"me")") +
        unguarded + "}"));
    ASSERT_TRUE(r.has_value()) << r.error();
    EXPECT_FALSE(r->expected_session.has_value());
  }
}

TEST(SessionWriteRequest, NamesTheFirstBadArgument) {
  // Lacks the braces and updatedBy, so used alone it is the case of the missing argument.
  const std::string base = R"("accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[])";
  struct Case {
    std::string text;
    std::string names;
  };
  // Each case has a single fault, so the name expected in the error is unambiguous. For a bad
  // member inside the guard, the error has to name that member, userKey.
  const Case cases[] = {
      {"{" + base + "}", "updatedBy"},
      {R"({"refreshToken":"r","expiresAt":1,"scopes":[],"updatedBy":"u"})", "accessToken"},
      {R"({"accessToken":"a","refreshToken":"r","expiresAt":1.5,"scopes":[],"updatedBy":"u"})",
       "expiresAt"},
      {R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"updatedBy":"u"})", "scopes"},
      {R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[2],"updatedBy":"u"})",
       "scopes"},
      {"{" + base + R"(,"updatedBy":"u","orgId":3})", "orgId"},
      {"{" + base + R"(,"updatedBy":"u","expectedSession":"x"})", "expectedSession"},
      {"{" + base + R"(,"updatedBy":"u","expectedSession":{"userKey":1}})", "userKey"},
      {"[]", "object"},
  };
  for (const auto& c : cases) {
    const auto r = parse_session_write_request(nlohmann::json::parse(c.text));
    ASSERT_FALSE(r.has_value()) << c.text;
    EXPECT_NE(r.error().find(c.names), std::string::npos) << r.error();
  }
  // A repeated key inside the guard is only visible in the text.
  EXPECT_FALSE(
      json::parse_strict("{" + base +
                         R"(,"updatedBy":"u","expectedSession":{"userKey":null,"userKey":null}})")
          .has_value());
}

}  // namespace
}  // namespace tarvel::session
