// Route matching, CORS and redirect-target decisions, query handling, log redaction.
#include <gtest/gtest.h>

#include "simulator/auth/return_origin.hpp"
#include "simulator/http/access_log.hpp"
#include "simulator/http/cors_policy.hpp"
#include "simulator/http/dispatcher.hpp"
#include "simulator/http/event_stream_format.hpp"
#include "simulator/http/route_table.hpp"
#include "simulator/http/security_headers.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace {

Handler answering(std::string name) {
  return [name](const ApiRequest& r) {
    nlohmann::json params(r.params);
    return ApiResponse::json({{"route", name}, {"params", params}});
  };
}

class RouteTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    routes.add("GET", "/notifications/{id}", Access::Public, answering("by-id"));
    routes.add("GET", "/notifications/unread-count", Access::Public, answering("count"));
    routes.add("DELETE", "/notifications/{id}", Access::Public, answering("delete"));
    routes.add("POST", "/b/{kind}/{platform}/rollback/{id}", Access::Public, answering("rollback"));
    routes.add("GET", "/b/{kind}/x", Access::Public, answering("kind-x"));
    routes.add("GET", "/b/y/{platform}", Access::Public, answering("y-platform"));
    routes.add("GET", "/private", Access::Authenticated, answering("private"));
  }

  ApiResponse send(std::string method, std::string path) {
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    return dispatch(routes, authenticate, request);
  }

  RouteTable routes;
  Authenticator authenticate =
      [](const std::map<std::string, std::string>& headers) -> ServiceResult<Principal> {
    if (headers.contains("authorization")) {
      return Principal{"u", "", "", "o", {}, "", 0};
    }
    return std::unexpected(ServiceError{401, "no", "X"});
  };
};

TEST_F(RouteTableTest, PicksTheRouteAndDecodesParameters) {
  struct Case {
    std::string method, path, route;
    nlohmann::json params;
  };
  const std::vector<Case> cases = {
      {"GET", "/notifications/unread-count", "count", nlohmann::json::object()},
      {"GET", "/notifications/n-1", "by-id", {{"id", "n-1"}}},
      {"GET", "/notifications/a%2Fb%20c", "by-id", {{"id", "a/b c"}}},
      {"DELETE", "/notifications/unread-count", "delete", {{"id", "unread-count"}}},
      {"POST",
       "/b/lightpanda/win/rollback/bin-3",
       "rollback",
       {{"kind", "lightpanda"}, {"platform", "win"}, {"id", "bin-3"}}},
      // Literal segments win at the first place where two patterns differ.
      {"GET", "/b/y/x", "y-platform", {{"platform", "x"}}},
  };
  for (const auto& c : cases) {
    auto response = send(c.method, c.path);
    ASSERT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.body["route"], c.route) << c.path;
    EXPECT_EQ(response.body["params"], c.params) << c.path;
  }
}

TEST_F(RouteTableTest, UnknownPathsWrongMethodsAndMissingAuth) {
  EXPECT_EQ(send("GET", "/nothing").status, 404);
  EXPECT_EQ(send("GET", "/notifications/").status, 404) << "empty parameter";
  EXPECT_EQ(send("GET", "/notifications/a/b").status, 404);
  auto wrong = send("PUT", "/notifications/n-1");
  EXPECT_EQ(wrong.status, 405);
  ASSERT_EQ(wrong.headers.size(), 1U);
  EXPECT_EQ(wrong.headers[0].second, "GET, DELETE");
  EXPECT_EQ(send("GET", "/private").status, 401);
  EXPECT_EQ(wrong.body["message"].is_string(), true);
}

TEST_F(RouteTableTest, AHandlerThatThrowsBecomesA500) {
  routes.add("GET", "/boom", Access::Public,
             [](const ApiRequest&) -> ApiResponse { throw std::runtime_error("bad"); });
  auto response = send("GET", "/boom");
  EXPECT_EQ(response.status, 500);
  EXPECT_TRUE(response.body["message"].is_string());
}

TEST(CorsPolicy, EchoesOnlyExactlyAllowedOrigins) {
  CorsPolicy cors(CorsPolicy::default_origins());
  for (std::string origin :
       {"tarvel-app://localhost", "http://localhost:4200", "http://127.0.0.1:4200"}) {
    auto headers = cors.response_headers(origin);
    ASSERT_EQ(headers.size(), 3U) << origin;
    EXPECT_EQ(headers[0].second, origin);
    EXPECT_EQ(headers[1],
              std::make_pair(std::string("Access-Control-Allow-Credentials"), std::string("true")));
  }
  for (std::string origin : {"", "null", "http://localhost:4201", "http://localhost:4200.evil.test",
                             "HTTP://LOCALHOST:4200", "https://localhost:4200"}) {
    EXPECT_TRUE(cors.response_headers(origin).empty()) << origin;
    EXPECT_TRUE(cors.preflight_headers(origin).empty()) << origin;
  }
  EXPECT_EQ(cors.preflight_headers("http://localhost:4200").size(), 6U);
  EXPECT_TRUE(CorsPolicy({"http://x.test/"}).allows("http://x.test")) << "trailing slash dropped";
}

TEST(ReturnOrigin, OnlyWhereTheConsoleIsServed) {
  CorsPolicy consoles(console_origins("http://127.0.0.1:4311", "https://ops.example.test/console/",
                                      {"https://console.example.test"}));
  const std::vector<std::pair<std::string, ReturnKind>> cases = {
      {"http://127.0.0.1:4311", ReturnKind::Web},
      {"http://localhost:4311", ReturnKind::Web},
      {"https://ops.example.test", ReturnKind::Web},
      {"https://console.example.test", ReturnKind::Web},
      {"tarvel-app://localhost", ReturnKind::Desktop},
      // Another program on this machine is not the console.
      {"http://127.0.0.1:1", ReturnKind::Refused},
      {"http://localhost:4200", ReturnKind::Refused},
      {"http://[::1]:4311", ReturnKind::Refused},
      {"https://evil.example", ReturnKind::Refused},
      {"http://localhost.evil.example", ReturnKind::Refused},
      {"http://127.0.0.1:4311/", ReturnKind::Refused},
      {"http://127.0.0.1:4311/x", ReturnKind::Refused},
      {"http://evil.example@127.0.0.1:4311", ReturnKind::Refused},
      {"tarvel-app://evil", ReturnKind::Refused},
      {"javascript:alert(1)", ReturnKind::Refused},
      {"", ReturnKind::Refused},
  };
  for (const auto& [origin, kind] : cases) {
    EXPECT_EQ(classify_return_origin(origin, consoles), kind) << origin;
  }
  EXPECT_EQ(sso_result_location("tarvel-app://localhost", ReturnKind::Desktop, "ok=1"),
            "tarvel-buyer-cluster://sso/result?ok=1");
  EXPECT_EQ(sso_result_location("http://localhost:4200", ReturnKind::Web, "ok=0"),
            "http://localhost:4200/sso/result?ok=0");
}

TEST(SecurityHeaders, TheConsoleMayConnectOnlyToItsOwnAndTheApisOrigins) {
  const std::vector<std::pair<std::string, std::string>> origins = {
      {"https://Sim.Example.test/api/v1", "https://sim.example.test"},
      {"http://127.0.0.1:4200", "http://127.0.0.1:4200"},
      {"https://user:secret@sim.example.test:8443/x?y#z", "https://sim.example.test:8443"},
      {"ftp://sim.example.test/", ""},
      {"sim.example.test", ""},
      {"https://", ""},
  };
  for (const auto& [url, origin] : origins) {
    EXPECT_EQ(origin_of(url), origin) << url;
  }
  std::string policy =
      content_security_policy({"http://localhost:4200", "", "http://localhost:4200"});
  EXPECT_NE(policy.find("connect-src 'self' http://localhost:4200;"), std::string::npos) << policy;
  EXPECT_NE(policy.find("script-src 'self';"), std::string::npos) << policy;
}

TEST(UrlCodec, QueryDecodingKeepsOrderAndRepeats) {
  auto query = parse_query("type=vm_event&unread=true&a=x+y%21&a=2&&flag&bad=%zz&raw=%FF");
  std::vector<std::pair<std::string, std::string>> pairs(query.begin(), query.end());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"a", "x y!"},           {"a", "2"},           {"bad", "%zz"},    {"flag", ""},
      {"raw", "\xEF\xBF\xBD"}, {"type", "vm_event"}, {"unread", "true"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(percent_encode("a b/ü~"), "a%20b%2F%C3%BC~");
}

TEST(AccessLog, MasksSecretsInTheQueryOnly) {
  EXPECT_EQ(redact_target("/api/v1/buyer/cluster/events?access_token=eyJ.abc.def"),
            "/api/v1/buyer/cluster/events?access_token=***");
  EXPECT_EQ(redact_target("/x?a=1&ticket=abc&password=hunter2&b=2"),
            "/x?a=1&ticket=***&password=***&b=2");
  EXPECT_EQ(redact_target("/x?access%5Ftoken=abc"), "/x?access%5Ftoken=***");
  EXPECT_EQ(redact_target("/plain/path"), "/plain/path");
}

TEST(EventStreamFormat, FramesAreNamedSingleLineEvents) {
  ClusterEvent event{"ent-1", "task.failed", {{"taskId", "t-1"}, {"note", "a\nb"}}};
  EXPECT_EQ(event_frame(event),
            "event: task.failed\ndata: {\"note\":\"a\\nb\",\"taskId\":\"t-1\"}\n\n");
  std::string beat = heartbeat_frame();
  EXPECT_TRUE(beat.starts_with("event: ")) << "the console listens to named events only";
  EXPECT_NE(beat.find("data: {\"keepalive\":true}\n\n"), std::string::npos);
  EXPECT_TRUE(stream_preamble().starts_with(":"));
  EXPECT_TRUE(is_stream_event("chain.progressed"));
  EXPECT_FALSE(is_stream_event("vm.created")) << "notification-only happenings stay in process";
  EXPECT_FALSE(is_stream_event("task"));
}

}  // namespace
}  // namespace tarvel::sim
