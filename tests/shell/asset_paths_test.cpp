/*
 * Checks how a request path is mapped to the name of a stored file, with the entry document as the
 * answer for whatever matches none. The resolver gets the store only as a lookup function, so a
 * small fixed set of names stands in for it.
 */
#include "logic/asset_paths.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarvel::shell {
namespace {

// The transparent comparator std::less<> lets contains() take a string_view without building a
// string.
const std::set<std::string, std::less<>> stored{"index.html", "assets/index-3f2a.js",
                                                "assets/logo mark.svg", "locales/zh-CN/auth.json",
                                                "favicon.ico"};

bool is_stored(std::string_view name) {
  return stored.contains(name);
}

TEST(ResolveAsset, ServesStoredFilesAndFallsBackToTheEntryDocument) {
  struct Case {
    const char* path;
    const char* expected;
  };
  // The query is dropped and escapes are decoded before the lookup, so "%20" finds the name with a
  // space. One extra leading slash is tolerated but a doubled inner one is not, and a broken
  // escape such as "%zz" gives the entry document, not an error.
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/index-3f2a.js", "assets/index-3f2a.js"},
      {"/locales/zh-CN/auth.json", "locales/zh-CN/auth.json"},
      {"/assets/logo%20mark.svg", "assets/logo mark.svg"},
      {"/favicon.ico?v=2", "favicon.ico"},
      // console routes are answered with the entry document
      {"/tasks/live", "index.html"},
      {"/sso/result", "index.html"},
      {"/assets/missing.js", "index.html"},
      // nothing outside the store, however the path is spelled
      {"/assets/../index.html", "index.html"},
      {"/assets/%2e%2e/favicon.ico", "index.html"},
      {"//favicon.ico", "favicon.ico"},
      {"/assets//index-3f2a.js", "index.html"},
      {"/assets/index-3f2a.js%", "index.html"},
      {"/assets/index-3f2a.js%zz", "index.html"},
      {"/favicon.ico%00", "index.html"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_asset(c.path, is_stored), c.expected) << c.path;
  }
}

}  // namespace
}  // namespace tarvel::shell
