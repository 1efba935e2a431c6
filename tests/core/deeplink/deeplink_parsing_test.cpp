/*
 * Checks the pure functions that decide what one piece of launch text means: an SSO result, a path
 * inside the console or a handoff ticket. Each parser returns nullopt for text that is not of its
 * kind, which is distinct from an empty or fallback value. Open links depend on is_in_app_path,
 * which judges the path after decoding, so encoded tricks meet the same rules as plain ones.
 */
#include <gtest/gtest.h>

#include "core/deeplink/deeplink_parsing.hpp"
#include "core/deeplink/in_app_path.hpp"

namespace {

using tarvel::deeplink::is_in_app_path;
using tarvel::deeplink::kMaxInAppPathLength;
using tarvel::deeplink::parse_handoff_ticket;
using tarvel::deeplink::parse_open_path_link;
using tarvel::deeplink::parse_sso_result_link;

const std::string kTicket = "0123456789abcdefABCDEF0123456789abcdef01";

TEST(SsoResultLink, KeepsTheSerialisedQueryOfExactlyTheResultLink) {
  // The query comes back in its URL form: "a b%41#frag" becomes "a%20b%41", with the space
  // encoded, the existing escape untouched and the fragment dropped. A bare question mark gives an
  // empty string, but no question mark gives nullopt. The scheme ignores case while the host does
  // not, and "/./" is resolved before the path is compared.
  const struct {
    std::string text;
    std::optional<std::string> value;
  } cases[] = {
      {"tarvel-buyer-cluster://sso/result?code=abc&state=xyz", "code=abc&state=xyz"},
      {"tarvel-buyer-cluster://sso/result?", ""},
      {"TARVEL-BUYER-CLUSTER://sso/result?x=1", "x=1"},
      {"tarvel-buyer-cluster://sso/result?code=a b%41#frag", "code=a%20b%41"},
      {"tarvel-buyer-cluster://sso/./result?x", "x"},
      {"tarvel-buyer-cluster://sso/result", std::nullopt},
      {"tarvel-buyer-cluster://sso/result#?x", std::nullopt},
      {"tarvel-buyer-cluster://SSO/result?x", std::nullopt},
      {"tarvel-buyer-cluster://sso/result/?x", std::nullopt},
      {"tarvel-buyer-cluster:sso/result?x", std::nullopt},
      {"https://sso/result?x", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_sso_result_link(c.text), c.value) << c.text;
  }
}

TEST(InAppPath, OnlyPathsOfTheConsolesOwnOrigin) {
  // Browsers read a backslash as a slash and drop tabs and newlines, so "/\evil.example/" and
  // "/<tab>/evil.example" would both lead to another host. The limit counts the leading slash:
  // kMaxInAppPathLength bytes in all are accepted, one more is refused.
  const struct {
    std::string path;
    bool accepted;
  } cases[] = {
      {"/", true},
      {"/logs?node=n1&level=error&keyword=%E8%B6%85%E6%97%B6", true},
      {"/nodes?status=offline#top", true},
      {"/tasks/live?task=\xE4\xBB\xBB\xE5\x8A\xA1", true},
      {"/" + std::string(kMaxInAppPathLength - 1, 'a'), true},
      {"/" + std::string(kMaxInAppPathLength, 'a'), false},
      {"", false},
      {"logs", false},
      {"//evil.example/", false},
      {"/\\evil.example/", false},
      {"/\t/evil.example", false},
      {"/logs\n", false},
      {"/logs\x7f", false},
      {"/logs\xC2\x85", false},  // U+0085, a C1 control
      {"/logs\xFF", false},
      {"https://evil.example/", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_in_app_path(c.path), c.accepted) << c.path;
  }
}

TEST(OpenPathLink, DecodesThePathAndFallsBackToTheRoot) {
  // Two outcomes must stay apart: an open link with a missing or refused path gives "/", while
  // text that is not an open link gives nullopt. The first path parameter wins, so %2Fa followed
  // by %2Fb gives "/a", and a plus sign decodes to a space. "%2F%09%2Fevil.example" is refused
  // because the tab is seen after decoding.
  const struct {
    std::string text;
    std::optional<std::string> path;
  } cases[] = {
      {"tarvel-buyer-cluster://open?path=%2Flogs%3Fnode%3Dn1%26level%3Derror",
       "/logs?node=n1&level=error"},
      {"tarvel-buyer-cluster://open/?path=/nodes", "/nodes"},
      {"TARVEL-BUYER-CLUSTER://open?path=%2Fqueue", "/queue"},
      {"tarvel-buyer-cluster://open?x=1&path=%2Fa&path=%2Fb", "/a"},
      {"tarvel-buyer-cluster://open?path=%2Flogs%3Fkeyword%3D%E8%B6%85%E6%97%B6",
       "/logs?keyword=\xE8\xB6\x85\xE6\x97\xB6"},
      {"tarvel-buyer-cluster://open?path=%2Fa+b", "/a b"},
      // Bytes that are not UTF-8 decode to U+FFFD, as in a browser.
      {"tarvel-buyer-cluster://open?path=%2F%FF", "/\xEF\xBF\xBD"},
      // Anything that is not an in-app path opens the console's start page.
      {"tarvel-buyer-cluster://open?path=%2F%2Fevil.example", "/"},
      {"tarvel-buyer-cluster://open?path=https%3A%2F%2Fevil.example", "/"},
      {"tarvel-buyer-cluster://open?path=%2F%09%2Fevil.example", "/"},
      {"tarvel-buyer-cluster://open?path=", "/"},
      {"tarvel-buyer-cluster://open", "/"},
      {"tarvel-buyer-cluster://open#path=%2Flogs", "/"},
      // Not open links at all.
      {"tarvel-buyer-cluster://OPEN?path=%2Flogs", std::nullopt},
      {"tarvel-buyer-cluster://open/logs?path=%2Flogs", std::nullopt},
      {"tarvel-buyer-cluster://sso/result?path=%2Flogs", std::nullopt},
      {"https://open/?path=%2Flogs", std::nullopt},
      {"/logs", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_open_path_link(c.text), c.path) << c.text;
  }
}

TEST(HandoffTicket, AcceptsTheThreeFormsAndNothingElse) {
  // Among repeated parameters the first well-formed one wins, so ticket=123 is passed over. Names
  // and values are decoded first: "tic%6Bet" reads as ticket, and %30 restores the leading 0 that
  // substr(1) removed. The parameter name is case-sensitive, and 39 or 41 digits or a single "g"
  // refuse the ticket.
  const struct {
    std::string text;
    std::optional<std::string> ticket;
  } cases[] = {
      {kTicket, kTicket},
      {"--handoff=" + kTicket, kTicket},
      {"tarvel-buyer-cluster://handoff?ticket=" + kTicket, kTicket},
      {"https://launcher.local/?ticket=123&ticket=" + kTicket, kTicket},
      {"https://x/?tic%6Bet=%" + std::string("30") + kTicket.substr(1), kTicket},
      {"https://x/?ticket=" + kTicket + "&ticket=" + std::string(40, 'b'), kTicket},
      {"https://x/?Ticket=" + kTicket, std::nullopt},
      {"https://x/#ticket=" + kTicket, std::nullopt},
      {kTicket.substr(1), std::nullopt},
      {kTicket + "0", std::nullopt},
      {kTicket.substr(1) + "g", std::nullopt},
      {"--handoff=" + kTicket + "0", std::nullopt},
      {"--handoff " + kTicket, std::nullopt},
      {"https://x/?ticket=" + kTicket.substr(1) + "g", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_handoff_ticket(c.text), c.ticket) << c.text;
  }
}

}  // namespace
