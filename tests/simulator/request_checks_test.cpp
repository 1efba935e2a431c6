// What every request must pass before a route sees it: UTF-8, declared and shallow JSON
// bodies, a Host header naming this server; and the per-key caps on open connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/http/host_check.hpp"
#include "simulator/http/request_checks.hpp"
#include "simulator/http/slot_limiter.hpp"

namespace tarvel::sim {
namespace {

TEST(RequestChecks, Utf8) {
  struct Case {
    std::string text;
    bool valid;
  };
  // The last text is split in two literals because a hex escape takes in every hex digit after it:
  // written together, the letter a would join \xB8. E4 B8 are the first two of the three bytes of
  // 中.
  const std::vector<Case> cases = {
      {"", true},
      {"plain ascii", true},
      {"中文 ✓ \xF0\x9F\x98\x80", true},
      {"\xFF", false},
      {"\x80", false},              // continuation without a lead byte
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/" in three bytes
      {"\xED\xA0\x80", false},      // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"ok\xE4\xB8", false},        // ends mid-character
      {"\xE4\xB8"
       "a",
       false},  // a character interrupted
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_utf8(c.text), c.valid) << testing::PrintToString(c.text);
  }
}

TEST(RequestChecks, JsonContentTypes) {
  // Case, spaces around the type and parameters after the semicolon don't matter, and a subtype
  // ending in +json counts as JSON.
  for (const char* type :
       {"application/json", "Application/JSON", "application/json; charset=utf-8",
        " application/json ;charset=UTF-8", "application/merge-patch+json"}) {
    EXPECT_TRUE(is_json_content_type(type)) << type;
  }
  // Near misses: jsonp only begins like json, text/json has the wrong main type, +json needs a
  // name before it, and a second slash spoils the type.
  for (const char* type :
       {"", "text/plain", "text/plain;charset=UTF-8", "application/x-www-form-urlencoded",
        "multipart/form-data; boundary=x", "application/jsonp", "text/json", "application/+json",
        "application/a/b+json"}) {
    EXPECT_FALSE(is_json_content_type(type)) << type;
  }
}

TEST(RequestChecks, NestingIsMeasuredWithoutRecursionAndIgnoresStrings) {
  // 50,000 open brackets could exhaust the stack of a scan that called itself once per level.
  std::string deep = std::string(50'000, '[') + std::string(50'000, ']');
  EXPECT_TRUE(json_nesting_exceeds(deep, kMaxJsonNesting));
  // The limit itself is still allowed; one more pair of brackets around the same text goes over
  // it.
  std::string limit = std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']');
  EXPECT_FALSE(json_nesting_exceeds(limit, kMaxJsonNesting));
  EXPECT_TRUE(json_nesting_exceeds("[" + limit + "]", kMaxJsonNesting));
  // Only the outer object counts here, so the depth is 1. The escaped quote in b doesn't end its
  // string, so the brackets after it are still text.
  EXPECT_FALSE(json_nesting_exceeds(R"({"a": "[[[[", "b": "\"[[[["})", 1));
  EXPECT_TRUE(json_nesting_exceeds(R"({"a": {"b": 1}})", 1));
}

TEST(RequestChecks, JsonBodyStatuses) {
  struct Case {
    std::string content_type;
    std::string body;
    int status;  // 200 = parsed
  };
  // The declared type is judged before the body: a=1 isn't JSON either, yet it gets 415, not 400.
  // With the right type, excess depth, bad UTF-8, a repeated key and text after the value each
  // give 400.
  const std::vector<Case> cases = {
      {"", "", 200},  // no body: nothing to declare
      {"application/json", R"({"a": [1, 2]})", 200},
      {"text/plain", R"({"a": 1})", 415},
      {"", R"({"a": 1})", 415},
      {"application/x-www-form-urlencoded", "a=1", 415},
      {"application/json", std::string(50'000, '[') + std::string(50'000, ']'), 400},
      {"application/json", "{\"a\": \"\xFF\"}", 400},
      {"application/json", R"({"a": 1, "a": 2})", 400},
      {"application/json", "[1] trailing", 400},
  };
  for (const auto& c : cases) {
    auto parsed = parse_json_body(c.content_type, c.body);
    EXPECT_EQ(parsed ? 200 : parsed.error().status, c.status)
        << c.content_type << " " << c.body.substr(0, 40);
    if (!parsed) {
      EXPECT_FALSE(parsed.error().message.empty());
    }
  }
}

TEST(HostCheck, OnlyNamesOfThisServer) {
  // The address listened on and the extra names are accepted along with localhost, with or without
  // a port and in either case.
  HostCheck loopback("127.0.0.1", {"sim.example.test"});
  for (const char* host : {"127.0.0.1:4200", "127.0.0.1", "localhost:4200", "LOCALHOST",
                           "sim.example.test:80", "Sim.Example.Test"}) {
    EXPECT_TRUE(loopback.allows(host)) << host;
  }
  // A name must match as a whole, so an accepted name at the start of a longer one isn't enough.
  // The port must be one run of digits, and brackets don't fit an IPv4 address.
  for (const char* host :
       {"", "evil.example:4200", "localhost.evil.example", "127.0.0.2:4200", "[::1]:4200",
        "127.0.0.1:42x", "localhost:4200:1", "[127.0.0.1]:4200", "sim.example.test.evil"}) {
    EXPECT_FALSE(loopback.allows(host)) << host;
  }

  // An IPv6 literal comes in brackets, which keep its own colons apart from the one before the
  // port.
  HostCheck v6("::1", {});
  EXPECT_TRUE(v6.allows("[::1]:4200"));
  EXPECT_TRUE(v6.allows("localhost"));
  EXPECT_FALSE(v6.allows("127.0.0.1:4200"));
  EXPECT_FALSE(v6.allows("[::1"));

  // Listening everywhere: any address literal names this server, no foreign name does.
  HostCheck everywhere("0.0.0.0", {});
  EXPECT_TRUE(everywhere.allows("192.168.1.20:4200"));
  EXPECT_TRUE(everywhere.allows("127.0.0.1:4200"));
  EXPECT_FALSE(everywhere.allows("rebound.example:4200"));
}

TEST(SlotLimiter, CapsEachKeyAndFreesWithTheSlot) {
  SlotLimiter limiter(2);
  auto a1 = limiter.try_take("a");
  auto a2 = limiter.try_take("a");
  ASSERT_TRUE(a1 && a2);
  EXPECT_FALSE(limiter.try_take("a")) << "third slot for the same key";
  // This slot is a temporary that is freed when the statement ends, which is why b holds 0 at the
  // end of the test.
  EXPECT_TRUE(limiter.try_take("b")) << "other keys are counted apart";
  {
    // The count stays at 2, for moved and a2. Leaving the block destroys moved and brings it to 1,
    // so a third take for a then succeeds.
    auto moved = std::move(*a1);
    a1.reset();  // a moved-from slot frees nothing
    EXPECT_EQ(limiter.held("a"), 2U);
  }
  EXPECT_EQ(limiter.held("a"), 1U);
  EXPECT_TRUE(limiter.try_take("a"));
  EXPECT_EQ(limiter.held("b"), 0U);
}

}  // namespace
}  // namespace tarvel::sim
