/*
 * Builds a small site in a temporary folder and checks which file, if any, a URL leads to. The
 * fixture lays out the files, plus two links that point out of the served folder, before each test
 * and deletes them after it. Most checks go through served(), which turns the three possible
 * lookup results into one string: 403, 404 or the name of the file found.
 */
#include "simulator/http/static_files.hpp"

#include <fstream>

#include <gtest/gtest.h>

namespace tarvel::sim {
namespace {
namespace fs = std::filesystem;

class StaticFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folders.
    base = fs::temp_directory_path() / ("sim-static-" + std::to_string(::getpid()));
    // A folder left by an earlier run with the same id would make create_symlink fail.
    fs::remove_all(base);
    fs::create_directories(base / "dist" / "assets");
    fs::create_directories(base / "dist" / "locales" / "zh-CN");
    write(base / "dist" / "index.html", "<div id=root>");
    write(base / "dist" / "assets" / "app-1a2b.js", "js");
    write(base / "dist" / "locales" / "zh-CN" / "auth.json", "{}");
    write(base / "secret.txt", "secret");
    fs::create_symlink(base / "secret.txt", base / "dist" / "leak.txt");
    fs::create_directory_symlink(base, base / "dist" / "up");
  }
  // remove_all deletes links without following them, so the link named up, which points back at
  // base, causes no loop.
  void TearDown() override { fs::remove_all(base); }

  static void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  std::string served(std::string_view url) {
    StaticFiles files(base / "dist");
    auto lookup = files.resolve(url);
    if (std::holds_alternative<StaticForbidden>(lookup)) {
      return "403";
    }
    if (std::holds_alternative<StaticNotFound>(lookup)) {
      return "404";
    }
    return std::get<StaticFile>(lookup).path.filename().string();
  }

  fs::path base;
};

TEST_F(StaticFilesTest, ServesFilesAndIndexForConsoleRoutes) {
  // The escape %75 is the letter u, so that URL names auth.json. Paths that match no file get the
  // index when they look like /tasks/live, but a missing .js or .json gives 404, so a script or
  // data request isn't answered with HTML.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/", "index.html"},
      {"/assets/app-1a2b.js", "app-1a2b.js"},
      {"/locales/zh-CN/auth.json", "auth.json"},
      {"/locales/zh-CN/a%75th.json", "auth.json"},
      {"/tasks/live", "index.html"},
      {"/assets", "index.html"},
      {"/assets/missing.js", "404"},
      {"/locales/en-US/auth.json", "404"},
  };
  for (const auto& [url, expected] : cases) {
    EXPECT_EQ(served(url), expected) << url;
  }
}

TEST_F(StaticFilesTest, NeverLeavesTheDirectory) {
  // %2e is a dot, %2f a slash, %5c a backslash and %00 a zero byte, so escaped forms must be
  // refused like plain ones.
  for (std::string url : {"/../secret.txt", "/assets/../../secret.txt", "/%2e%2e/secret.txt",
                          "/assets/%2e%2e%2f%2e%2e%2fsecret.txt", "/..\\secret.txt",
                          "/%5c..%5csecret.txt", "/a%00b", "relative"}) {
    EXPECT_EQ(served(url), "403") << url;
  }
  // These URLs contain no dot-dot; only following the link shows that the target lies outside.
  EXPECT_EQ(served("/leak.txt"), "404") << "symlink to a file outside";
  EXPECT_EQ(served("/up/secret.txt"), "404") << "symlinked directory outside";
}

TEST_F(StaticFilesTest, ContentTypesAndCaching) {
  StaticFiles files(base / "dist");
  auto js = std::get<StaticFile>(files.resolve("/assets/app-1a2b.js"));
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  // 31536000 seconds are 365 days.
  EXPECT_EQ(js.cache_control, "public, max-age=31536000, immutable");
  auto index = std::get<StaticFile>(files.resolve("/"));
  EXPECT_EQ(index.content_type, "text/html; charset=utf-8");
  // The index may be stored but must be revalidated before each use, which is what its etag
  // serves.
  EXPECT_EQ(index.cache_control, "no-cache");
  EXPECT_FALSE(index.etag.empty());
}

}  // namespace
}  // namespace tarvel::sim
