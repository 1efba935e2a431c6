/*
 * Checks that a suggested name is cut down to its last path component, joined to the folder and
 * numbered when that name is taken, with an in-memory set playing the file system.
 */
#include "logic/download_target.hpp"

#include <gtest/gtest.h>

#include <set>

namespace tarvel::shell {
namespace {

namespace fs = std::filesystem;

TEST(DownloadTarget, SavesUnderTheSuggestedNameInsideTheFolderWithoutOverwriting) {
  const fs::path dir = "/home/u/Downloads";
  const std::set<fs::path> existing{dir / "logs.txt", dir / "logs (2).txt", dir / ".profile",
                                    dir / "download"};
  // With logs.txt and logs (2).txt both taken, the count goes on to logs (3).txt; .profile has no
  // extension, so its number goes at the very end.
  const auto taken = [&](const fs::path& p) { return existing.contains(p); };
  const struct {
    const char* suggested;
    const char* expected;
  } cases[] = {
      {"cluster-node-n1-logs.txt", "cluster-node-n1-logs.txt"},
      {"logs.txt", "logs (3).txt"},
      {".profile", ".profile (2)"},
      {"archive.tar.gz", "archive.tar.gz"},
      // a name only: nothing leads out of the folder
      {"../../.bashrc", ".bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\evil.txt", "evil.txt"},
      {"", "download (2)"},
      {"..", "download (2)"},
      {"dir/", "download (2)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(download_target(dir, c.suggested, taken), dir / c.expected) << c.suggested;
  }
}

}  // namespace
}  // namespace tarvel::shell
