/*
 * Checks that directories and files come out with owner-only permissions, whether newly made or
 * already there with a wider mode, and that failures name the path. Each test works in a fresh
 * tree from the fixture and reads modes and content back through ordinary system calls,
 * independently of the functions under test.
 */
#include "platform/private_file.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using tarvel::platform::create_private_directories;
using tarvel::platform::write_private_file;

class PrivateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("private-file-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // st_mode also carries the file type, so a regular file with mode 0600 reads as 0100600 until
    // masked.
    return st.st_mode & 0777U;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path root_;
};

TEST_F(PrivateFile, CreatesMissingParentsOwnerOnly) {
  const auto dir = root_ / "a" / "b";
  ASSERT_TRUE(create_private_directories(dir));
  // The intermediate directory is checked too: whoever can write to it could swap the one below.
  EXPECT_EQ(mode_of(root_ / "a"), 0700U);
  EXPECT_EQ(mode_of(dir), 0700U);
  EXPECT_TRUE(create_private_directories(dir)) << "an existing directory is fine";
}

TEST_F(PrivateFile, RefusesAFileStandingWhereTheDirectoryShouldBe) {
  std::ofstream(root_ / "taken") << "x";
  const auto made = create_private_directories(root_ / "taken");
  ASSERT_FALSE(made);
  EXPECT_NE(made.error().find("taken"), std::string::npos);
  EXPECT_FALSE(create_private_directories(root_ / "taken" / "below"));
}

TEST_F(PrivateFile, WritesOwnerOnlyAndNarrowsAnExistingFile) {
  const auto file = root_ / "secret.json";
  // The old text is longer than the new one on purpose: overwriting without truncating would leave
  // "new content that is longer".
  std::ofstream(file) << "old content that is longer";
  ::chmod(file.c_str(), 0644);
  ASSERT_TRUE(write_private_file(file, "new"));
  EXPECT_EQ(read(file), "new");
  EXPECT_EQ(mode_of(file), 0600U);
}

TEST_F(PrivateFile, ReportsAMissingDirectoryWithThePath) {
  const auto written = write_private_file(root_ / "missing" / "f", "x");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().find("missing"), std::string::npos);
}

}  // namespace
