/*
 * Tests the base64url text encoding and the token signer that works with it. The encoding must
 * round-trip exactly and accept just one spelling of the same bytes. The token tests sign claims
 * with one secret, then give verify that token or altered copies of it. The current time goes in
 * as an argument, so no result depends on a real clock.
 */
#include "simulator/auth/jwt.hpp"

#include <gtest/gtest.h>

namespace tarvel::sim {
namespace {

constexpr std::int64_t kNow = 1'800'000'000;

nlohmann::json claims(std::int64_t exp) {
  return {{"sub", "u-1"}, {"org", "ent-1"}, {"scopes", {"a", "b"}}, {"exp", exp}};
}

TEST(Base64Url, RoundTripsEveryLengthAndRefusesForeignCharacters) {
  std::string bytes;
  // Lengths 0 to 69 cover all three remainders modulo 3, each with its own tail length in base64,
  // and the bytes start at 200 to include values above 127.
  for (int i = 0; i < 70; ++i) {
    auto decoded = base64url_decode(base64url_encode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<char>(i * 37 + 200));
  }
  EXPECT_EQ(base64url_encode("\xfb\xff"), "-_8");
  EXPECT_FALSE(base64url_decode("ab+c").has_value());
  EXPECT_FALSE(base64url_decode("abcde").has_value());
}

// In "-w" the w is 48, binary 110000: the top two bits complete 0xfb and the low four are zero.
// The x is 49, so a spare bit is set and "-x" must be refused.
TEST(Base64Url, OnlyTheCanonicalSpellingDecodes) {
  // "-_8" is 0xfb 0xff; its last character carries two bits that make no byte.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"-_8", true}, {"-_9", false}, {"-_-", false}, {"-w", true},
      {"-x", false}, {"-_", false},  {"", true},     {"AAAA", true},
  };
  for (const auto& [text, canonical] : cases) {
    EXPECT_EQ(base64url_decode(text).has_value(), canonical) << text;
  }
}

TEST(Jwt, SignedTokenVerifiesUntilItsExpiry) {
  JwtSigner signer("secret-one-secret-one");
  std::string token = signer.sign(claims(kNow + 60));
  auto verified = signer.verify(token, kNow);
  ASSERT_TRUE(verified.has_value()) << verified.error();
  EXPECT_EQ((*verified)["sub"], "u-1");
  EXPECT_TRUE(signer.verify(token, kNow + 59).has_value());
  // The expiry second itself is already too late.
  EXPECT_EQ(signer.verify(token, kNow + 60).error(), "token expired");
  EXPECT_FALSE(signer.verify(signer.sign({{"sub", "u-1"}}), kNow).has_value()) << "no exp";
}

TEST(Jwt, RefusesForgedAndMalformedTokens) {
  JwtSigner signer("secret-one-secret-one");
  JwtSigner other("secret-two-secret-two");
  std::string token = signer.sign(claims(kNow + 60));
  auto dot1 = token.find('.');
  auto dot2 = token.rfind('.');
  std::string header = token.substr(0, dot1);
  std::string signature = token.substr(dot2 + 1);
  // These claims expire long after kNow, so a refusal cannot come from their age.
  std::string forged_claims = base64url_encode(claims(kNow + 999999).dump());
  std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");

  const std::vector<std::pair<std::string, std::string>> cases = {
      {"other secret", other.sign(claims(kNow + 60))},
      {"changed claims", header + "." + forged_claims + "." + signature},
      {"alg none", none_header + "." + forged_claims + "."},
      {"alg none, original signature", none_header + token.substr(dot1)},
      {"alg a number", base64url_encode(R"({"alg":0})") + token.substr(dot1)},
      {"alg an object", base64url_encode(R"({"alg":{"HS256":1}})") + token.substr(dot1)},
      {"two parts", token.substr(0, dot2)},
      {"four parts", token + ".x"},
      {"bad base64", token.substr(0, dot2) + ".*"},
      // The same signature bytes, spelled with other unused bits in its last character.
      {"non-canonical signature",
       token.substr(0, token.size() - 1) +
           std::string(1, token.back() == 'A' ? 'B' : static_cast<char>(token.back() ^ 1))},
      {"empty", ""},
  };
  for (const auto& [name, candidate] : cases) {
    EXPECT_FALSE(signer.verify(candidate, kNow).has_value()) << name;
  }
}

}  // namespace
}  // namespace tarvel::sim
