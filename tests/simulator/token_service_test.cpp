/*
 * Exercises sign-in tokens from issue to expiry, along with one-time tickets, password hashes and
 * the loading of accounts. The token tests share a fixture whose clock reads now_ms, so they move
 * time by adding to it and never sleep. A sign-in is known by its session id: issue() starts it,
 * refresh() trades a refresh token for a new set under the same session, and revoke_session() ends
 * all of its tokens at once.
 */
#include "simulator/auth/token_service.hpp"

#include <gtest/gtest.h>

#include "simulator/auth/ticket_store.hpp"

namespace tarvel::sim {
namespace {

class TokenServiceTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the time, clock and accounts must stay
  // above tokens, which is built from them.
  std::int64_t now_ms = 1'800'000'000'000;
  Clock clock = [this] { return now_ms; };
  AccountDirectory accounts = AccountDirectory::demo("pw");
  // Access tokens live 60 seconds and refresh tokens 3600; the settings left out take their
  // defaults.
  TokenService tokens{accounts, JwtSigner("unit-test-secret-123"), {60, 3600}, clock};

  // The result is dereferenced unchecked, so the demo accounts must include this one.
  const Account& admin() { return *accounts.account("ent-demo", "admin"); }
  // Header names are given in lower case. An empty org still sends the organisation header, with
  // an empty value.
  std::map<std::string, std::string> headers(const nlohmann::json& issued, const std::string& org) {
    return {{"authorization", "Bearer " + issued["access_token"].get<std::string>()},
            {"x-enterprise-id", org}};
  }
};

TEST_F(TokenServiceTest, RefreshTokenIsSingleUseAndRotates) {
  auto first = tokens.issue(admin(), "sid-1");
  std::string token = first["refresh_token"];
  auto second = tokens.refresh(token, "ent-demo");
  ASSERT_TRUE(second.has_value());
  EXPECT_NE((*second)["refresh_token"], token);
  EXPECT_EQ((*second)["org_id"], "ent-demo");
  // The clock hasn't moved, so this reuse falls within the grace: it is refused, but the token
  // from the rotation still works on the next line.
  EXPECT_EQ(tokens.refresh(token, "ent-demo").error().status, 401) << "used";
  // An empty organisation is accepted and leaves the choice to the token.
  EXPECT_TRUE(tokens.refresh((*second)["refresh_token"].get<std::string>(), "").has_value());
}

TEST_F(TokenServiceTest, RefreshForAnotherOrganisationIsRefusedWithoutUsingTheToken) {
  std::string token = tokens.issue(admin(), "sid-1")["refresh_token"];
  // The organisation is checked before the token is marked as used, so a wrong one costs the
  // caller nothing.
  EXPECT_EQ(tokens.refresh(token, "ent-acme").error().status, 401);
  EXPECT_TRUE(tokens.refresh(token, "ent-demo").has_value());
}

TEST_F(TokenServiceTest, ExpiredAndRevokedRefreshTokensAreRefused) {
  std::string expiring = tokens.issue(admin(), "sid-1")["refresh_token"];
  std::string revoked = tokens.issue(admin(), "sid-2")["refresh_token"];
  std::string kept = tokens.issue(admin(), "sid-3")["refresh_token"];
  tokens.revoke_session("sid-2");
  EXPECT_FALSE(tokens.refresh(revoked, "").has_value());
  // Exactly the lifetime has passed, and a token is already expired at that moment.
  now_ms += 3600 * 1000;
  EXPECT_FALSE(tokens.refresh(expiring, "").has_value());
  EXPECT_FALSE(tokens.refresh(kept, "").has_value());
}

TEST_F(TokenServiceTest, AuthenticateChecksTokenThenOrganisation) {
  auto issued = tokens.issue(admin(), "sid-1");
  auto ok = tokens.authenticate(headers(issued, "ent-demo"));
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(ok->user_id, "u-demo-admin");
  EXPECT_TRUE(ok->has_scope("platform:admin"));

  // A missing or malformed token gives 401; a good token with a foreign or empty organisation
  // gives 403.
  EXPECT_EQ(tokens.authenticate({}).error().status, 401);
  EXPECT_EQ(tokens.authenticate({{"authorization", "Bearer x.y.z"}}).error().status, 401);
  EXPECT_EQ(tokens.authenticate(headers(issued, "ent-acme")).error().status, 403);
  auto no_org = headers(issued, "");
  EXPECT_EQ(tokens.authenticate(no_org).error().status, 403);
  // Exactly 60 seconds old, so the same headers that passed above now fail on the token.
  now_ms += 60 * 1000;
  EXPECT_EQ(tokens.authenticate(headers(issued, "ent-demo")).error().status, 401) << "expired";
}

TEST_F(TokenServiceTest, OnlyAccessTokensAreBearers) {
  auto issued = tokens.issue(admin(), "sid-1");
  EXPECT_TRUE(tokens.verify_access_token(issued["access_token"].get<std::string>()).has_value());
  // Signed with the same key and naming the same user, but it says who someone is, not what
  // they may do.
  EXPECT_FALSE(tokens.verify_access_token(issued["id_token"].get<std::string>()).has_value());
  // The organisation stays right, so the 401 can only come from the kind of token.
  auto with_id_token = headers(issued, "ent-demo");
  with_id_token["authorization"] = "Bearer " + issued["id_token"].get<std::string>();
  EXPECT_EQ(tokens.authenticate(with_id_token).error().status, 401);
}

TEST_F(TokenServiceTest, SignOutEndsAccessTokensAndTellsWatchers) {
  auto signed_out = tokens.issue(admin(), "sid-1");
  auto other = tokens.issue(admin(), "sid-2");
  int told = 0;
  // The returned handle keeps the watch alive, so it has to be held in a variable until the
  // session is revoked.
  auto watch = tokens.watch_session("sid-1", [&told] { ++told; });
  auto unwatched = tokens.watch_session("sid-1", [&told] { told += 100; });
  // Dropping the handle first cancels the watch. Had it still fired, told would be 101 rather than
  // 1.
  unwatched.reset();
  tokens.revoke_session("sid-1");
  EXPECT_EQ(told, 1);
  EXPECT_EQ(tokens.authenticate(headers(signed_out, "ent-demo")).error().status, 401);
  EXPECT_TRUE(tokens.authenticate(headers(other, "ent-demo")).has_value())
      << "other sign-ins live on";
  // Watching a sign-in that has already ended answers at once.
  int late = 0;
  auto after = tokens.watch_session("sid-1", [&late] { ++late; });
  EXPECT_EQ(late, 1);
}

TEST_F(TokenServiceTest, RefreshTokenReusedAfterTheGraceRevokesTheWholeSignIn) {
  auto first = tokens.issue(admin(), "sid-1");
  std::string stolen = first["refresh_token"];
  auto rotated = tokens.refresh(stolen, "ent-demo");
  ASSERT_TRUE(rotated.has_value());
  int ended = 0;
  auto watch = tokens.watch_session("sid-1", [&ended] { ++ended; });

  // The token was used at 0 s and comes back at 31 s, just past the grace. That counts as a copy
  // in other hands, so the whole sign-in ends.
  now_ms += 31'000;
  EXPECT_EQ(tokens.refresh(stolen, "ent-demo").error().status, 401);
  EXPECT_EQ(ended, 1);
  EXPECT_FALSE(
      tokens.refresh((*rotated)["refresh_token"].get<std::string>(), "ent-demo").has_value())
      << "the rotated token belongs to the same sign-in";
  // This access token is 31 of its 60 seconds old, so the refusal comes from the revocation, not
  // from expiry.
  EXPECT_EQ(tokens.authenticate(headers(*rotated, "ent-demo")).error().status, 401);
}

TEST_F(TokenServiceTest, RefreshTokenReusedWithinTheGraceIsOnlyRefused) {
  // Two windows refreshing at once: the second sends the token the first has just used.
  auto first = tokens.issue(admin(), "sid-1");
  std::string shared = first["refresh_token"];
  auto winner = tokens.refresh(shared, "ent-demo");
  ASSERT_TRUE(winner.has_value());
  // Two seconds are within the grace, so only the late request fails and the winner's tokens keep
  // working.
  now_ms += 2'000;
  EXPECT_EQ(tokens.refresh(shared, "ent-demo").error().status, 401);
  EXPECT_TRUE(tokens.authenticate(headers(*winner, "ent-demo")).has_value());
  EXPECT_TRUE(
      tokens.refresh((*winner)["refresh_token"].get<std::string>(), "ent-demo").has_value());
}

TEST_F(TokenServiceTest, EachAccountHoldsABoundedNumberOfRefreshTokens) {
  // The last two numbers are the grace in seconds and the number of refresh tokens one account may
  // hold.
  TokenService bounded{accounts, JwtSigner("unit-test-secret-123"), {60, 3600, 30, 3}, clock};
  std::vector<std::string> issued;
  for (int i = 0; i < 5; ++i) {
    issued.push_back(bounded.issue(admin(), "sid-" + std::to_string(i))["refresh_token"]);
    // Spacing the grants a second apart gives each its own expiry, so it is certain which ones
    // must go.
    now_ms += 1000;
  }
  std::string other =
      bounded.issue(*accounts.account("ent-demo", "operator"), "sid-op")["refresh_token"];
  // Of the admin's five tokens the last three remain, numbers 2 to 4, and the operator's one makes
  // four.
  EXPECT_EQ(bounded.live_refresh_tokens(), 4U);
  // The ones that expire first gave way.
  EXPECT_FALSE(bounded.refresh(issued[0], "").has_value());
  EXPECT_FALSE(bounded.refresh(issued[1], "").has_value());
  EXPECT_TRUE(bounded.refresh(issued[4], "").has_value());
  EXPECT_TRUE(bounded.refresh(other, "").has_value()) << "another account's are its own";
}

TEST_F(TokenServiceTest, ExpiredTokensArePrunedAndEndedSessionsForgotten) {
  std::string early = tokens.issue(admin(), "sid-early")["refresh_token"];
  // The early grant runs from 0 to 3600 s and the late one from 1800 to 5400 s, so at 3600 s only
  // the early one is over.
  now_ms += 1800 * 1000;
  std::string late = tokens.issue(admin(), "sid-late")["refresh_token"];
  auto used = tokens.refresh(late, "");
  ASSERT_TRUE(used.has_value());
  EXPECT_EQ(tokens.session_of_refresh_token(late), "sid-late") << "a used token still names it";
  now_ms += 1800 * 1000;  // the early grant's lifetime is over; the late one lives on
  // Issuing a token is the step after which the expired ones are expected to be gone.
  tokens.issue(admin(), "sid-next");
  EXPECT_EQ(tokens.session_of_refresh_token(early), std::nullopt);
  EXPECT_FALSE(tokens.knows_session("sid-early"));
  EXPECT_TRUE(tokens.knows_session("sid-late"));
  tokens.revoke_session("sid-late");
  EXPECT_FALSE(tokens.knows_session("sid-late"));
  EXPECT_FALSE(tokens.refresh((*used)["refresh_token"].get<std::string>(), "").has_value());
  // Only the token of sid-next is left: the early one was pruned and those of sid-late were
  // revoked.
  EXPECT_EQ(tokens.live_refresh_tokens(), 1U);
}

TEST(TicketStore, TicketIsTakenOnceAndOnlyBeforeItExpires) {
  std::int64_t now = 1000;
  TicketStore<std::string> store([&] { return now; }, 500);
  // Put returns the expiry time, 1000 + 500 = 1500.
  EXPECT_EQ(store.put("a", "alice"), 1500);
  store.put("b", "bob");
  EXPECT_EQ(store.take("a"), "alice");
  EXPECT_EQ(store.take("a"), std::nullopt);
  EXPECT_EQ(store.take("unknown"), std::nullopt);
  // The store reads now by reference. At 1500 exactly the ticket is no longer valid.
  now = 1500;
  EXPECT_EQ(store.take("b"), std::nullopt) << "expired";
}

TEST(PasswordHash, MatchesOnlyTheSamePasswordAndSaltsEachHash) {
  auto one = PasswordHash::create("tarvel-demo", 1000);
  auto two = PasswordHash::create("tarvel-demo", 1000);
  EXPECT_TRUE(one.matches("tarvel-demo"));
  EXPECT_FALSE(one.matches("tarvel-demo "));
  EXPECT_FALSE(one.matches(""));
  // Equal passwords give different digests, so passwords must be checked with matches(), not by
  // comparing digests.
  EXPECT_NE(one.digest, two.digest);
}

TEST(AccountDirectory, FileShapeErrorsNameTheProblem) {
  // Each document has one mistake, and the error must contain the word beside it. The slugs x and
  // X count as the same company. Empty account lists are spelled json::array() because empty
  // braces would give null.
  const std::vector<std::pair<nlohmann::json, std::string>> cases = {
      {nlohmann::json::array(), "companies"},
      {{{"companies", {{{"slug", "x"}}}}}, "accounts"},
      {{{"companies", {{{"slug", "x"}, {"accounts", {{{"username", "a"}}}}}}}}, "password"},
      {{{"companies",
         {{{"slug", "x"},
           {"accounts", {{{"username", "a"}, {"password", "p"}, {"scopes", "all"}}}}}}}},
       "scopes"},
      {{{"companies",
         {{{"slug", "x"}, {"accounts", nlohmann::json::array()}},
          {{"slug", "X"}, {"accounts", nlohmann::json::array()}}}}},
       "twice"},
  };
  for (const auto& [document, word] : cases) {
    auto loaded = AccountDirectory::from_json(document);
    // Stops here if loading succeeded, since there would be no error to read below.
    ASSERT_FALSE(loaded.has_value()) << document;
    EXPECT_NE(loaded.error().find(word), std::string::npos) << loaded.error();
  }
}

}  // namespace
}  // namespace tarvel::sim
