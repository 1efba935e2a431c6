/*
 * Feeds tables of addresses to three checks and compares the answers. judge_navigation sorts an
 * address into load, open outside, download or refuse; is_console_download_uri decides whether a
 * download belongs to the console; check_external_url gives back the address or an error text. The
 * cases do not depend on each other, so a new one can go anywhere in its table.
 */
#include "logic/navigation_policy.hpp"
#include "logic/external_url.hpp"

#include <gtest/gtest.h>

namespace tarvel::shell {
namespace {

TEST(NavigationPolicy, LoadsOnlyTheAppOriginAndSendsWebAddressesOutside) {
  struct Case {
    const char* uri;
    NavigationVerdict expected;
  };
  // The app origin has to match in full. A host that merely begins with localhost, or localhost
  // with a port added, is refused, although a plain prefix comparison would let both through. The
  // blank page loads only without a query or fragment.
  const Case cases[] = {
      {"tarvel-app://localhost/", NavigationVerdict::load},
      {"tarvel-app://localhost", NavigationVerdict::load},
      {"tarvel-app://localhost/tasks/live?tab=1#x", NavigationVerdict::load},
      {"about:blank", NavigationVerdict::load},
      // single sign-on leaves through the system browser; the window stays on the console
      {"http://localhost:4200/api/v1/auth/sso/feishu/"
       "authorize?returnTo=tarvel-app%3A%2F%2Flocalhost&slug=demo",
       NavigationVerdict::open_outside},
      {"https://example.com/", NavigationVerdict::open_outside},
      {"HTTPS://example.com/", NavigationVerdict::open_outside},
      // look-alikes of the app origin are other origins
      {"tarvel-app://localhost.evil.example/", NavigationVerdict::refuse},
      {"tarvel-app://localhost:8080/", NavigationVerdict::refuse},
      {"tarvel-app://other/", NavigationVerdict::refuse},
      {"file:///etc/passwd", NavigationVerdict::refuse},
      {"data:text/html,<script>1</script>", NavigationVerdict::refuse},
      {"javascript:alert(1)", NavigationVerdict::refuse},
      // documents whose markup a page supplies, or that only look like the empty one
      {"about:srcdoc", NavigationVerdict::refuse},
      {"ABOUT:SRCDOC", NavigationVerdict::refuse},
      {"about:blank#x", NavigationVerdict::refuse},
      {"about:blank?x", NavigationVerdict::refuse},
      {"about:config", NavigationVerdict::refuse},
      // data the console made is saved, never shown; anyone else's blob is refused
      {"blob:tarvel-app://localhost/0b6e9d1e-5c1a-4f8e-9d2b-7f1c3a2e4b5d",
       NavigationVerdict::download},
      {"blob:tarvel-app://localhost.evil/0b6e9d1e", NavigationVerdict::refuse},
      {"blob:https://example.com/0b6e9d1e", NavigationVerdict::refuse},
      {"blob:null/0b6e9d1e", NavigationVerdict::refuse},
      {"tarvel-buyer-cluster://sso/result?ok=1", NavigationVerdict::refuse},
      {"", NavigationVerdict::refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(judge_navigation(c.uri), c.expected) << c.uri;
  }
}

TEST(NavigationPolicy, SavesDownloadsOfTheConsoleOnly) {
  for (const char* uri :
       {"blob:tarvel-app://localhost/0b6e9d1e", "tarvel-app://localhost/export.txt"}) {
    EXPECT_TRUE(is_console_download_uri(uri)) << uri;
  }
  for (const char* uri : {"https://example.com/file.zip", "blob:https://example.com/0b6e9d1e",
                          "blob:tarvel-app://localhost:1/x", "data:text/plain,x",
                          "file:///etc/passwd", "tarvel-app://other/x", ""}) {
    EXPECT_FALSE(is_console_download_uri(uri)) << uri;
  }
}

TEST(ExternalUrl, AcceptsWebAddressesOnly) {
  EXPECT_EQ(check_external_url("https://cdn.example.com/lightpanda-1.2.tar.gz").value(),
            "https://cdn.example.com/lightpanda-1.2.tar.gz");
  // The scheme is compared without regard to case.
  EXPECT_TRUE(check_external_url("HTTP://example.com"));

  const char* refused[] = {"file:///etc/passwd",
                           "mailto:ops@example.com",
                           "ftp://example.com/x",
                           "tarvel-buyer-cluster://sso/result?ok=1",
                           "javascript:alert(1)",
                           "example.com/path",
                           "https:example.com",
                           "https:///path",
                           "https://exa mple.com/",
                           "https://example.com/\n",
                           ""};
  for (const char* url : refused) {
    const auto checked = check_external_url(url);
    // ASSERT leaves the test here, so error() is not read from a result that holds a value.
    ASSERT_FALSE(checked) << url;
    EXPECT_FALSE(checked.error().empty());
  }
  EXPECT_NE(check_external_url("file:///etc/passwd").error().find("only http and https"),
            std::string::npos);
}

}  // namespace
}  // namespace tarvel::shell
