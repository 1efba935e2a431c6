// The sign-in family as the HTTP routes call it: the SSO provider stand-in and its callback.
#include "simulator/auth/auth_service.hpp"

#include <gtest/gtest.h>

#include "simulator/auth/return_origin.hpp"
#include "simulator/http/event_hub_impl.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace {

// The one origin given to the CORS policy below and the default return address of the helpers.
// Both uses need the same value, or the ordinary sign-ins would be refused.
constexpr const char* kConsole = "http://127.0.0.1:4311";

// Drives the service without a network or real time. Members are built in the order they are
// declared, so the clock, accounts and policy have to stand before the token and auth services
// that receive them. The clock reads now_ms at every call, so a test moves time by adding to it.
class AuthServiceTest : public ::testing::Test {
 protected:
  std::int64_t now_ms = 1'800'000'000'000;
  Clock clock = [this] { return now_ms; };
  AccountDirectory accounts = AccountDirectory::demo("demo-pw");
  CorsPolicy consoles{console_origins(kConsole, std::nullopt, {})};
  InProcessEventHub hub;
  FaultInjector faults{{}, 1};
  TokenService tokens{accounts, JwtSigner("unit-test-secret-123"), {900}, clock};
  AuthService auth{accounts, tokens, consoles, faults, hub, clock};

  static ApiRequest request(std::string method, std::string provider = "feishu") {
    ApiRequest r;
    r.method = std::move(method);
    r.params["provider"] = std::move(provider);
    return r;
  }

  // The provider page's form, as the browser posts it.
  ApiResponse sign_in(const std::string& mailbox, const std::string& password,
                      const std::string& slug = "demo", const std::string& state = "n0nce") {
    ApiRequest r = request("POST");
    r.body = {{"returnTo", kConsole}, {"slug", slug},       {"app", "buyer-cluster"},
              {"state", state},       {"mailbox", mailbox}, {"password", password}};
    return auth.sso_provider_sign_in(r);
  }

  // Gives the first header whose name matches exactly, case included, and an empty string when
  // there is none, which is how the tests check that a refusal carries no redirect.
  static std::string header(const ApiResponse& response, std::string_view name) {
    for (const auto& [key, value] : response.headers) {
      if (key == name) {
        return value;
      }
    }
    return "";
  }

  // Without a question mark find() gives npos, and adding one wraps to zero, so the whole text is
  // parsed instead of substr() throwing.
  static std::multimap<std::string, std::string> query_of(const std::string& location) {
    return parse_query(location.substr(location.find('?') + 1));
  }

  static std::string first(const std::multimap<std::string, std::string>& query,
                           const std::string& key) {
    auto it = query.find(key);
    return it == query.end() ? "" : it->second;
  }

  // The defaults match what sign_in() sends, so a test changes just the part it wants refused.
  ApiResponse callback(const std::string& code, const std::string& return_to = kConsole,
                       const std::string& provider = "feishu") {
    ApiRequest r = request("GET", provider);
    r.query = {{"code", code}, {"returnTo", return_to}};
    return auth.sso_callback(r);
  }

  // Signs in on the provider page and answers the code it hands to the callback.
  std::string code_for(const std::string& mailbox, const std::string& password) {
    ApiResponse answer = sign_in(mailbox, password);
    // EXPECT is needed because ASSERT returns without a value and does not compile in a function
    // that returns a string. After a failed sign-in the helper therefore goes on and returns an
    // empty code.
    EXPECT_EQ(answer.status, 303);
    return first(query_of(header(answer, "Location")), "code");
  }
};

TEST_F(AuthServiceTest, CallbackNamingAMailboxWithoutACodeSignsNobodyIn) {
  ApiRequest r = request("GET");
  r.query = {{"returnTo", kConsole}, {"slug", "demo"}, {"mailbox", "admin@demo.tarvel.test"}};
  ApiResponse answer = auth.sso_callback(r);
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(header(answer, "Location"), "");
}

TEST_F(AuthServiceTest, ProviderPageWantsTheMembersPassword) {
  // The last guess differs from the real password in case alone. Keep this list short: failed
  // guesses are counted, and in the password tests below five of them on one account bring 429
  // even for the right password.
  for (const char* wrong : {"", "tarvel-demo", "DEMO-PW"}) {
    ApiResponse answer = sign_in("admin@demo.tarvel.test", wrong);
    EXPECT_EQ(answer.status, 401) << wrong;
    EXPECT_NE(answer.raw->find("邮箱或密码不正确"), std::string::npos);
    EXPECT_EQ(header(answer, "Location"), "");
  }
  // SSO is the only way into this company, and still not without the member's secret.
  EXPECT_EQ(sign_in("member@sso-only.tarvel.test", "nope", "sso-only").status, 401);

  ApiResponse ok = sign_in("admin@demo.tarvel.test", "demo-pw");
  ASSERT_EQ(ok.status, 303);
  std::string location = header(ok, "Location");
  EXPECT_TRUE(location.starts_with("/api/v1/auth/sso/feishu/callback?")) << location;
}

TEST_F(AuthServiceTest, CodeIsSingleUseAndBoundToProviderAndReturnAddress) {
  std::string code = code_for("operator@demo.tarvel.test", "demo-pw");
  EXPECT_EQ(callback(code, "tarvel-app://localhost").status, 400) << "another return address";
  // A fresh code for each attempt, so that this refusal can come only from the provider and not
  // from a code spent by the attempt before.
  code = code_for("operator@demo.tarvel.test", "demo-pw");
  EXPECT_EQ(callback(code, kConsole, "dingtalk").status, 400) << "another provider";

  code = code_for("operator@demo.tarvel.test", "demo-pw");
  ApiResponse answer = callback(code);
  ASSERT_EQ(answer.status, 302);
  std::string location = header(answer, "Location");
  EXPECT_TRUE(location.starts_with(std::string(kConsole) + "/sso/result?")) << location;
  auto result = query_of(location);
  EXPECT_EQ(first(result, "ok"), "1");
  EXPECT_EQ(first(result, "state"), "n0nce") << "the console's nonce comes back";
  EXPECT_EQ(first(result, "email"), "operator@demo.tarvel.test");

  // The last leg of the flow: the form post yields a code, the callback trades the code for a
  // ticket in the console's address, and this exchange trades the ticket for the signed-in user.
  ApiRequest exchange = request("POST");
  exchange.body = {{"ticket", first(result, "ticket")}};
  ApiResponse tokens_answer = auth.sso_exchange(exchange);
  ASSERT_EQ(tokens_answer.status, 200);
  EXPECT_EQ(tokens_answer.body["user"]["username"], "operator");
  EXPECT_EQ(tokens_answer.body["company_name"], "演示科技");

  EXPECT_EQ(callback(code).status, 400) << "used";
  std::string late = code_for("operator@demo.tarvel.test", "demo-pw");
  // This code has not been used, so the 61 seconds are the only reason left for the refusal.
  now_ms += 61'000;
  EXPECT_EQ(callback(late).status, 400) << "expired";
}

TEST_F(AuthServiceTest, CannedAnswersNeedNoPassword) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"left@demo.tarvel.test", "left"},
      {"linked@demo.tarvel.test", "linked"},
      {"nobody@demo.tarvel.test", "not_found"},
  };
  for (const auto& [mailbox, reason] : cases) {
    // These mailboxes take the same road as a real sign-in, with a code and a callback, but the
    // result carries a reason and no ticket to exchange.
    auto result = query_of(header(callback(code_for(mailbox, "")), "Location"));
    EXPECT_EQ(first(result, "reason"), reason) << mailbox;
    EXPECT_EQ(first(result, "ticket"), "") << mailbox;
  }
}

TEST_F(AuthServiceTest, FormsFromElsewhereAndBadParametersAreRefused) {
  ApiRequest r = request("POST");
  r.headers["origin"] = "https://evil.example";
  r.body = {{"returnTo", kConsole},
            {"slug", "demo"},
            {"mailbox", "left@demo.tarvel.test"},
            {"state", ""}};
  EXPECT_EQ(auth.sso_provider_sign_in(r).status, 403);
  // Nothing but the origin header changes between the two posts, so it alone accounts for 403
  // turning into 303.
  r.headers["origin"] = kConsole;
  EXPECT_EQ(auth.sso_provider_sign_in(r).status, 303);

  EXPECT_EQ(sign_in("left@demo.tarvel.test", "", "demo", "<b>").status, 400) << "state";
  // The origin header still names the console here, which leaves the unlisted return address as
  // the cause of the 400.
  r.body["returnTo"] = "http://127.0.0.1:1";
  EXPECT_EQ(auth.sso_provider_sign_in(r).status, 400) << "return address";
}

// The client address is a parameter because failures are counted both by account and by address;
// the tests vary one and hold the other still to see each limit by itself.
ApiRequest password_login(const std::string& username, const std::string& password,
                          const std::string& address) {
  ApiRequest r;
  r.method = "POST";
  r.client_address = address;
  r.body = {{"companyName", "demo"}, {"username", username}, {"password", password}};
  return r;
}

TEST_F(AuthServiceTest, GuessingOneAccountIsSlowedDownWhereverItComesFrom) {
  // Five addresses with one failure each stay far below the limit for an address, so the refusal
  // that follows comes from the account's own count.
  for (int i = 0; i < 5; ++i) {
    std::string address = "10.0.0." + std::to_string(i);
    EXPECT_EQ(auth.headless_login(password_login("admin", "guess", address)).status, 401);
  }
  // Even the right password waits: otherwise guessing would go on at full speed.
  ApiResponse refused = auth.headless_login(password_login("admin", "demo-pw", "10.0.0.9"));
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(header(refused, "Retry-After"), "60");
  EXPECT_EQ(refused.body["retryAfterSeconds"], 60);
  EXPECT_EQ(refused.body["message"], "登录尝试过于频繁，请 60 秒后再试");
  EXPECT_EQ(auth.headless_login(password_login("operator", "demo-pw", "10.0.0.9")).status, 200)
      << "other accounts sign in";

  // Exactly the announced wait of 60 seconds, after which the account has one attempt back.
  now_ms += 60'000;
  EXPECT_EQ(auth.headless_login(password_login("admin", "demo-pw", "10.0.0.9")).status, 200);
  EXPECT_EQ(auth.headless_login(password_login("admin", "guess", "10.0.0.9")).status, 401)
      << "a correct sign-in starts the account afresh";
}

TEST_F(AuthServiceTest, OneClientGuessingManyAccountsIsSlowedDown) {
  // Twenty different names fail once each, which fills the count of the address while no account
  // comes near its limit of five.
  for (int i = 0; i < 20; ++i) {
    auth.headless_login(password_login("nobody-" + std::to_string(i), "guess", "10.0.0.1"));
  }
  ApiResponse refused = auth.headless_login(password_login("operator", "demo-pw", "10.0.0.1"));
  EXPECT_EQ(refused.status, 429);
  EXPECT_EQ(header(refused, "Retry-After"), "3");
  // The same account gets in from another address at the same moment, so it was the first address
  // that was held back.
  EXPECT_EQ(auth.headless_login(password_login("operator", "demo-pw", "10.0.0.2")).status, 200);
  now_ms += 3'000;
  EXPECT_EQ(auth.headless_login(password_login("operator", "demo-pw", "10.0.0.1")).status, 200);

  // The provider page's password counts the same way.
  ApiRequest form = request("POST");
  form.client_address = "10.0.0.1";
  form.body = {{"returnTo", kConsole},
               {"slug", "demo"},
               {"mailbox", "admin@demo.tarvel.test"},
               {"password", "guess"}};
  // The correct sign-in above neither used up the attempt earned in those three seconds nor
  // cleared the count of the address. This wrong password takes that attempt, and since the clock
  // stands still the next post gets 429.
  EXPECT_EQ(auth.sso_provider_sign_in(form).status, 401);
  EXPECT_EQ(auth.sso_provider_sign_in(form).status, 429);
}

TEST_F(AuthServiceTest, AFloodOfGuessesRaisesOneAnomalyNoticePerQuarterHour) {
  // Declared before the subscription, whose callback holds a reference to it; locals are destroyed
  // in reverse order, so the counter outlives the callback.
  int notices = 0;
  auto subscription = hub.subscribe(
      [&](const ClusterEvent& event) { notices += event.type == "session.anomaly" ? 1 : 0; });
  // Every attempt the throttle lets through, from many addresses, for a quarter of an hour.
  int address = 0;
  // One guess a second makes 900 attempts, each from a new address so that only the account's
  // limit applies. It lets five through at first and then about one a minute.
  for (std::int64_t end = now_ms + 15 * 60'000; now_ms < end; now_ms += 1'000) {
    auth.headless_login(password_login("admin", "guess", "10.1.0." + std::to_string(++address)));
  }
  EXPECT_EQ(notices, 1);
  // A minute between guesses lets each one through the throttle. All five fall into the next
  // quarter of an hour, so together they add a single notice.
  for (int i = 0; i < 5; ++i) {
    now_ms += 60'000;
    auth.headless_login(password_login("admin", "guess", "10.2.0.1"));
  }
  EXPECT_EQ(notices, 2) << "the next quarter hour";
}

TEST(LoginThrottle, BurstThenOneAttemptPerInterval) {
  std::int64_t now = 0;
  // Three failures are free, and one is earned back every 1,000 ms.
  LoginThrottle throttle([&] { return now; }, {3, 1'000});
  // wait_ms() only asks; it is record_failure() that uses up an attempt. The third question still
  // gets 0 because just two failures are recorded by then.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(throttle.wait_ms("k"), 0) << i;
    throttle.record_failure("k");
  }
  EXPECT_EQ(throttle.wait_ms("k"), 1'000);
  EXPECT_EQ(throttle.wait_ms("other"), 0);
  now += 400;
  // Waiting counts down with the clock: 1,000 less the 400 that have passed.
  EXPECT_EQ(throttle.wait_ms("k"), 600);
  now += 600;
  EXPECT_EQ(throttle.wait_ms("k"), 0);
  throttle.record_failure("k");
  EXPECT_EQ(throttle.wait_ms("k"), 1'000) << "earned back one attempt only";
  // Three intervals give back all three attempts, so two failures still leave one and there is no
  // wait. Had only one come back, the second failure would have to wait.
  now += 3'000;
  throttle.record_failure("k");
  throttle.record_failure("k");
  EXPECT_EQ(throttle.wait_ms("k"), 0) << "quiet time earns every attempt back";
  throttle.forget("k");
  EXPECT_EQ(throttle.wait_ms("k"), 0);
}

// The company id used for the lookups is the slug with "ent-" in front. Peter has a secret of his
// own for the provider page, while milton has none and his ordinary password is accepted there.
TEST(AccountsFile, SsoSecretReplacesThePasswordOnTheProviderPage) {
  auto directory = AccountDirectory::from_json(nlohmann::json::parse(R"({"companies": [
      {"slug": "initech", "sso": {"provider": "feishu"}, "accounts": [
        {"username": "peter", "password": "pw", "ssoSecret": "sso-pw"},
        {"username": "milton", "password": "pw2"}]}]})"));
  ASSERT_TRUE(directory.has_value()) << directory.error();
  const Account* peter = directory->account("ent-initech", "peter");
  EXPECT_TRUE(peter->provider_accepts("sso-pw"));
  EXPECT_FALSE(peter->provider_accepts("pw"));
  EXPECT_TRUE(peter->password.matches("pw")) << "password sign-in keeps its password";
  EXPECT_TRUE(directory->account("ent-initech", "milton")->provider_accepts("pw2"));

  auto empty = AccountDirectory::from_json(nlohmann::json::parse(
      R"({"companies": [{"slug": "x", "accounts": [
          {"username": "a", "password": "p", "ssoSecret": ""}]}]})"));
  EXPECT_FALSE(empty.has_value());
}

}  // namespace
}  // namespace tarvel::sim
