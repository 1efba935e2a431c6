/*
 * Checks on a real file system that a directory handle opens only when nobody but the owner may
 * write to the directory, and that it then stays with that directory. The fixture gives every test
 * its own empty tree, and the tests set exact modes, swap names or plant links before using the
 * handle. What the handle did is then compared with what ordinary path access finds on disk, so a
 * write that landed elsewhere shows up.
 */
#include "platform/private_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using tarvel::platform::PrivateDirectory;

class PrivateDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests running in parallel out of each other's trees.
    root_ = fs::temp_directory_path() /
            ("private-dir-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a tree left by a killed run could have this name; it would make
    // the later creation steps meet old entries.
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path make_dir(const char* name, mode_t mode) const {
    const auto dir = root_ / name;
    fs::create_directory(dir);
    // The mode is set separately because creation is subject to the umask: under 022 a new
    // directory gets 0755, and the group-writable and world-writable cases could not arise.
    EXPECT_EQ(::chmod(dir.c_str(), mode), 0);
    return dir;
  }
  static std::string read(const fs::path& p) {
    std::ifstream in(p);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  fs::path root_;
};

TEST_F(PrivateDirectoryTest, OpensOnlyARealDirectoryOnlyItsOwnerMayWriteTo) {
  const auto private_dir = make_dir("private", 0700);
  const auto readable = make_dir("readable", 0755);
  const auto group_writable = make_dir("group", 0770);
  const auto world_writable = make_dir("world", 0707);
  fs::create_directory_symlink(private_dir, root_ / "link");
  { std::ofstream(root_ / "file") << "x"; }

  // Only write bits for others count: 0755 opens although others may read it, while 0770 (group
  // write) and 0707 (world write) are refused.
  const struct {
    fs::path dir;
    const char* refusal;  // nullptr: opened
  } cases[] = {
      {private_dir, nullptr},
      {readable, nullptr},
      {group_writable, "others may write"},
      {world_writable, "others may write"},
      {root_ / "link", "symbolic link"},
      {root_ / "file", "Not a directory"},
      {root_ / "missing", "No such file"},
  };
  for (const auto& c : cases) {
    const auto opened = PrivateDirectory::open(c.dir);
    if (c.refusal == nullptr) {
      // The streamed error() is evaluated only when the check fails, which is when there is an
      // error to read.
      EXPECT_TRUE(opened.has_value()) << c.dir << ": " << opened.error();
    } else {
      ASSERT_FALSE(opened.has_value()) << c.dir;
      EXPECT_NE(opened.error().find(c.dir.string()), std::string::npos) << opened.error();
      EXPECT_NE(opened.error().find(c.refusal), std::string::npos) << opened.error();
    }
  }
}

// What was checked is what is used: moving the directory away and putting another (or a link)
// under its name does not redirect a single operation.
TEST_F(PrivateDirectoryTest, KeepsWorkingInTheDirectoryItCheckedAfterItsNameIsTaken) {
  const auto dir = make_dir("runtime", 0700);
  { std::ofstream(dir / "old") << "stored"; }
  auto opened = PrivateDirectory::open(dir);
  ASSERT_TRUE(opened.has_value()) << opened.error();

  const auto moved = root_ / "moved";
  fs::rename(dir, moved);
  // Mode 0777 leaves the decoy open to any write, so permissions cannot be what keeps it empty.
  const auto elsewhere = make_dir("elsewhere", 0777);
  fs::create_directory_symlink(elsewhere, dir);

  EXPECT_EQ(opened->read_file("old", 64).value_or("<failed>"), "stored");
  ASSERT_TRUE(opened->write_file("tmp", "new"));
  ASSERT_TRUE(opened->replace_file("tmp", "old"));
  ASSERT_TRUE(opened->append_file("log", "line\n"));
  // The returned lock is a temporary that ends with this statement, yet its file stays and appears
  // in the final listing.
  ASSERT_TRUE(opened->try_lock("lock").has_value());
  EXPECT_TRUE(opened->has_entry("log"));
  EXPECT_FALSE(opened->has_entry("tmp"));
  ASSERT_TRUE(opened->remove_file("log"));
  ASSERT_TRUE(opened->remove_file("log")) << "a missing file counts as removed";

  EXPECT_EQ(read(moved / "old"), "new");
  EXPECT_TRUE(fs::exists(moved / "lock"));
  EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing reached the directory now under the name";
  std::vector<std::string> names = opened->entry_names();
  // Directory order is unspecified, so the names are sorted before comparing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"lock", "old"}));
}

TEST_F(PrivateDirectoryTest, NeverFollowsALinkAtAFileName) {
  const auto dir = make_dir("runtime", 0700);
  const auto victim = root_ / "victim";
  { std::ofstream(victim) << "keep"; }
  fs::create_symlink(victim, dir / "planted");
  auto opened = PrivateDirectory::open(dir);
  ASSERT_TRUE(opened.has_value());

  // The target exists and the test may write to it, so a call that followed the link would
  // succeed; each refusal is due to the link itself.
  EXPECT_FALSE(opened->write_file("planted", "x"));
  EXPECT_FALSE(opened->append_file("planted", "x"));
  EXPECT_FALSE(opened->read_file("planted", 64));
  EXPECT_FALSE(opened->try_lock("planted"));
  EXPECT_TRUE(opened->has_entry("planted")) << "a link is an entry all the same";
  EXPECT_EQ(read(victim), "keep");
}

}  // namespace
