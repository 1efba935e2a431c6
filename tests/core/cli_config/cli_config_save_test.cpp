/*
 * Runs save_cli_config against a real temporary home and inspects what is left on disk: content,
 * permission bits, and what happened to files or links already there. A save first prepares the
 * ".tarvel" directory, then writes the file, carrying over the browser path of an earlier readable
 * file. Failures come back as text whose prefix names the step that failed, so the tests compare
 * prefixes and then look for the reason.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>

#include "core/cli_config/cli_config.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarvel::cli_config;

// Gives each test its own home directory, so that modes, links and leftovers from one test cannot
// reach another.
class CliConfigSave : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string that still
    // holds the final name afterwards.
    std::string pattern = (fs::temp_directory_path() / "cli-config-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    home_ = pattern;
    path_ = cli_config_path(home_.string());
  }
  void TearDown() override {
    // Deleting the tree needs owner read, write and search rights on the home; adding them leaves
    // its other mode bits alone.
    fs::permissions(home_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(home_);
  }

  // Creates missing parents and replaces an existing file. The temporary stream closes at the end
  // of its statement, so the text is in the file before the caller goes on.
  void put(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Follows links, and drops the file type and the sticky bit: a regular file of mode 0100600
  // gives 0600.
  static unsigned mode_of(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    return st.st_mode & 0777U;
  }
  // The browser argument is pasted in as raw JSON, so callers pass either null or a string with
  // its own quotes.
  static std::string expected_text(const char* browser) {
    return std::string("{\n  \"apiBase\": \"https://h/api\",\n  \"token\": \"tok\",\n") +
           "  \"browserPath\": " + browser + "\n}";
  }

  fs::path home_;
  fs::path path_;
};

TEST_F(CliConfigSave, CreatesAPrivateDirectoryAndFile) {
  ASSERT_TRUE(save_cli_config(path_, "https://h/api", "tok"));
  EXPECT_EQ(read(path_), expected_text("null"));
  EXPECT_EQ(mode_of(home_ / ".tarvel"), 0700U);
  EXPECT_EQ(mode_of(path_), 0600U);
}

TEST_F(CliConfigSave, KeepsTheBrowserPathOfAReadableFile) {
  // The old browser path survives only if the whole file parses. A duplicate key, a number or a
  // stray byte makes it null, yet the save still succeeds and replaces the file.
  const struct {
    const char* existing;
    const char* browser;
  } cases[] = {
      {R"({"apiBase":"old","token":"old","browserPath":"/opt/chrome","x":1})", "\"/opt/chrome\""},
      {R"(["old", null, "/opt/chrome"])", "\"/opt/chrome\""},
      {R"({"apiBase":"old","token":"old"})", "null"},
      {R"({"browserPath":"/a","browserPath":"/b"})", "null"},
      {R"({"browserPath":42})", "null"},
      {"{not json", "null"},
      {"{\"browserPath\":\"/opt/\xFF\"}", "null"},
  };
  for (const auto& c : cases) {
    put(path_, c.existing);
    ASSERT_TRUE(save_cli_config(path_, "https://h/api", "tok")) << c.existing;
    EXPECT_EQ(read(path_), expected_text(c.browser)) << c.existing;
  }
}

TEST_F(CliConfigSave, NarrowsAnExistingFileAndReplacesAllOfIt) {
  // The 500 spaces make the old file longer than the new one; a write that did not truncate would
  // leave a tail and break the exact comparison.
  put(path_, R"({"browserPath":"/b"})" + std::string(500, ' '));
  // The mode passed when opening a file applies only on creation, so an existing 0644 file has to
  // be narrowed separately.
  fs::permissions(path_, fs::perms(0644));
  ASSERT_TRUE(save_cli_config(path_, "https://h/api", "tok"));
  EXPECT_EQ(read(path_), expected_text("\"/b\""));
  EXPECT_EQ(mode_of(path_), 0600U);
}

TEST_F(CliConfigSave, ReportsEachFailureWithItsOwnText) {
  // A plain file where the directory should be.
  put(home_ / ".tarvel", "");
  auto result = save_cli_config(path_, "https://h/api", "tok");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("创建配置目录失败: ")) << result.error();
  // Something must follow the prefix, namely the cause of the failure.
  EXPECT_GT(result.error().size(), std::string("创建配置目录失败: ").size());
  fs::remove(home_ / ".tarvel");

  // A directory where the file should be.
  fs::create_directories(path_);
  // The directory step succeeds this time, so the error has to come from the write step and carry
  // its prefix.
  result = save_cli_config(path_, "https://h/api", "tok");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("写配置文件失败: ")) << result.error();
  fs::remove(path_);

  // Text that cannot become JSON: nothing is written.
  result = save_cli_config(path_, "\xFF", "tok");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("序列化配置失败: ")) << result.error();
  EXPECT_FALSE(fs::exists(path_));
}

TEST_F(CliConfigSave, NeverWritesThroughALinkAtTheFile) {
  const auto victim = home_ / "victim";
  put(victim, "keep me");
  fs::create_directories(path_.parent_path());
  fs::create_symlink(victim, path_);
  const auto result = save_cli_config(path_, "https://h/api", "tok");
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("写配置文件失败: ")) << result.error();
  EXPECT_EQ(read(victim), "keep me");
}

// Without a home the file goes below /tmp, where anyone may have made ".tarvel" first.
TEST_F(CliConfigSave, InADirectoryOthersMayWriteToTheConfigDirectoryMustBeOwnAndPrivate) {
  // Sticky and writable by everyone, as /tmp usually is.
  fs::permissions(home_, fs::perms(01777));
  const auto dir = home_ / ".tarvel";
  const auto elsewhere = home_ / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* reason;  // nullptr: the file is written
  };
  const Case cases[] = {
      {"nothing there yet", [] {}, nullptr},
      {"a link to a directory",
       [&] {
         fs::create_directories(elsewhere);
         fs::create_symlink(elsewhere, dir);
       },
       "symbolic link"},
      {"writable by others",
       [&] {
         fs::create_directories(dir);
         fs::permissions(dir, fs::perms(0777));
       },
       "others may write"},
      {"another user's",
       [&] {
         fs::create_directories(dir);
         fs::permissions(dir, fs::perms(0700));
         // Only root can give a directory away. For an ordinary user this case remains a private
         // directory of their own, which is why the expected reason is then nullptr and the save
         // must succeed.
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
         }
       },
       ::geteuid() == 0 ? "another user" : nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // remove_all on a link deletes the link and not its target, so both places are cleared before
    // each case.
    fs::remove_all(dir);
    fs::remove_all(elsewhere);
    c.prepare();
    const auto result = save_cli_config(path_, "https://h/api", "tok");
    if (c.reason == nullptr) {
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(mode_of(dir), 0700U);
      continue;
    }
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("创建配置目录失败: ")) << result.error();
    EXPECT_NE(result.error().find(c.reason), std::string::npos) << result.error();
    // A save that followed the link would have left its file here.
    EXPECT_FALSE(fs::exists(elsewhere / "config.json"));
    // With an error code, a path that cannot be examined counts as no regular file instead of
    // throwing.
    std::error_code ec;
    EXPECT_FALSE(fs::is_regular_file(path_, ec));
  }
}

}  // namespace
