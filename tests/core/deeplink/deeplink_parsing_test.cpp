#include <gtest/gtest.h>

#include "core/deeplink/deeplink_parsing.hpp"

namespace {

using tarvel::deeplink::parse_handoff_ticket;
using tarvel::deeplink::parse_sso_result_link;

const std::string kTicket = "0123456789abcdefABCDEF0123456789abcdef01";

TEST(SsoResultLink, KeepsTheSerialisedQueryOfExactlyTheResultLink) {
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

TEST(HandoffTicket, AcceptsTheThreeFormsAndNothingElse) {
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
