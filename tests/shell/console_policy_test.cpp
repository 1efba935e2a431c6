#include "logic/console_policy.hpp"

#include <gtest/gtest.h>

namespace tarvel::shell {
namespace {

TEST(ConsolePolicy, LetsTheConsoleConnectToItselfAndItsControlPlaneOnly) {
  EXPECT_EQ(console_content_security_policy("http://localhost:4200/api/v1"),
            "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data:; font-src 'self'; "
            "connect-src 'self' http://localhost:4200; object-src 'none'; base-uri 'self'; "
            "frame-ancestors 'none'");
  const struct {
    const char* api_base;
    const char* connect_src;
  } cases[] = {
      {"https://cp.example.com/api/v1", "connect-src 'self' https://cp.example.com;"},
      // the scheme's own port is left out, as in the origin the page compares with
      {"https://CP.example.com:443/api", "connect-src 'self' https://cp.example.com;"},
      {"http://127.0.0.1:8080", "connect-src 'self' http://127.0.0.1:8080;"},
      // relative to the page: its own origin, already allowed
      {"/api/v1", "connect-src 'self';"},
      {"", "connect-src 'self';"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(console_content_security_policy(c.api_base).find(c.connect_src), std::string::npos)
        << c.api_base << ": " << console_content_security_policy(c.api_base);
  }
}

}  // namespace
}  // namespace tarvel::shell
