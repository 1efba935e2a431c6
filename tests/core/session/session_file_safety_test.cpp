// The store in a directory someone else may have prepared: links and special files planted
// under its file names, a directory others can write to, temporary files left behind.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "core/session/session_file.hpp"
#include "core/session/session_paths.hpp"
#include "core/session/session_store.hpp"
#include "core/session/session_test_support.hpp"

namespace tarvel::session {
namespace {

using testing::read_text;
using testing::store_options;
using testing::TempDir;
using testing::write_request;
using testing::write_text;

namespace fs = std::filesystem;

// Has to stay acceptable to the session parser: a read that wrongly trusts a planted file then
// shows up as the token "planted" instead of being hidden by a parse error.
constexpr const char* kValidSession =
    R"({"version":1,"accessToken":"planted","refreshToken":"r","expiresAt":1,)"
    R"("scopes":[],"updatedAt":1,"updatedBy":"x"})";

// Runs the store in a runtime directory one level below the temporary one, so that link targets
// and swapped directories can sit beside it, outside the store's own directory.
class SessionFileSafety : public ::testing::Test {
 protected:
  // The directory must exist first, because the tests plant entries in it before the store runs.
  void SetUp() override { fs::create_directories(dir()); }

  fs::path dir() const { return tmp_.path() / "runtime"; }
  fs::path victim() const { return tmp_.path() / "victim"; }
  SessionPaths paths() const { return SessionPaths(dir()); }
  // With a budget of zero a lock that cannot be taken is reported at once instead of being waited
  // for.
  SessionStoreOptions options() const {
    auto o = store_options(dir());
    o.lock_budget = std::chrono::milliseconds(0);
    return o;
  }
  std::optional<SessionView> read() const { return *read_session_credential(options()); }
  std::expected<void, std::string> write() const {
    return write_session_credential(write_request("a", "r", 100, "k"), options());
  }
  std::expected<void, std::string> clear() const { return clear_session_credential(options()); }

  TempDir tmp_;
};

TEST_F(SessionFileSafety, NeverFollowsALinkPlantedUnderAStoreFileName) {
  enum class Op { Write, Clear };
  struct Case {
    const char* name;
    fs::path link;
    Op op;
    // Empty: succeeds; else the start of the error.
    std::string error;
    bool victim_exists;  // a dangling link shows whether the store would create the target
  };
  // A link at the session or temporary name does not stop the write, and one at the audit log does
  // not stop the logout. A link at the lock name counts as a busy lock, and one at the marker name
  // fails with an error that starts with the marker's path. The temporary name carries this
  // process's pid, since the store runs in this process and would pick that very name.
  const Case cases[] = {
      {"session file", paths().session_file, Op::Write, "", true},
      {"temporary file", paths().temp_file(static_cast<std::uint32_t>(::getpid())), Op::Write, "",
       true},
      {"lock file", paths().lock_file, Op::Write, "session lock busy", false},
      {"logout marker", paths().logout_marker, Op::Clear, paths().logout_marker.string(), true},
      {"audit log", paths().audit_log, Op::Clear, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir());
    fs::create_directories(dir());
    // Removing the directory deletes the link but not its target, so the victim of the previous
    // case has to go separately.
    fs::remove(victim());
    if (c.victim_exists) {
      write_text(victim(), kValidSession);
    }
    fs::create_symlink(victim(), c.link);
    // Must come before the write, which puts a real session file at this name.
    if (c.link == paths().session_file) {
      EXPECT_EQ(read(), std::nullopt) << "a linked file is no session";
    }

    const auto result = c.op == Op::Write ? write() : clear();
    if (c.error.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      // Searching backwards from position 0 can match only at the start, so this is a prefix test;
      // the same idiom is used further down.
      EXPECT_EQ(result.error().rfind(c.error, 0), 0U) << result.error();
    }
    if (c.victim_exists) {
      EXPECT_EQ(read_text(victim()), kValidSession);
    } else {
      EXPECT_FALSE(fs::exists(victim()));
    }
  }
}

TEST_F(SessionFileSafety, ReadsOnlyRegularFilesOfAtMostOneMebibyte) {
  // A pipe under the session name: opening it for reading would wait for a writer for ever.
  ASSERT_EQ(::mkfifo(paths().session_file.c_str(), 0600), 0);
  // Runs on a second thread so that a read stuck in open can be timed out.
  auto reading = std::async(std::launch::async, [this] { return read(); });
  if (reading.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let the stuck reader go before failing, so the test ends.
    const int fd = ::open(paths().session_file.c_str(), O_WRONLY | O_NONBLOCK);
    // Opening the write end releases a reader waiting in open, and O_NONBLOCK makes this open fail
    // rather than hang if there is none. Without it the future's destructor would wait for the
    // stuck task and the test would never end.
    if (fd >= 0) {
      ::close(fd);
    }
    FAIL() << "reading a pipe at the session path blocked";
  }
  EXPECT_EQ(reading.get(), std::nullopt);
  fs::remove(paths().session_file);

  // Trailing spaces are legal JSON whitespace, so only the size decides: padded to exactly
  // kMaxSessionFileBytes the session is read, and one space more makes it no session.
  const std::string session(kValidSession);
  write_text(paths().session_file,
             session + std::string(kMaxSessionFileBytes - session.size(), ' '));
  EXPECT_EQ(read()->access_token, "planted") << "exactly the limit is still read";
  write_text(paths().session_file,
             session + std::string(kMaxSessionFileBytes - session.size() + 1, ' '));
  EXPECT_EQ(read(), std::nullopt);
}

TEST_F(SessionFileSafety, RefusesADirectoryOthersMayWriteToOrOwn) {
  write_text(paths().session_file, kValidSession);
  ASSERT_EQ(::chmod(dir().c_str(), 0777), 0);
  const auto written = write();
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().rfind("session io: " + dir().string(), 0), 0U) << written.error();
  EXPECT_NE(written.error().find("others may write"), std::string::npos) << written.error();
  // Write and logout fail with the same text, while a read reports no error and simply finds no
  // session.
  EXPECT_EQ(clear().error(), written.error());
  EXPECT_EQ(read(), std::nullopt) << "a session planted there is not believed";
  EXPECT_EQ(read_text(paths().session_file), kValidSession);

  ASSERT_EQ(::chmod(dir().c_str(), 0700), 0);
  EXPECT_EQ(read()->access_token, "planted");
  // Giving a directory away needs root. The mode is still 0700 here, so the owner alone causes the
  // refusal, even though root could write there.
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir().c_str(), 65534, 65534), 0);
    EXPECT_EQ(read(), std::nullopt);
    EXPECT_NE(write().error().find("belongs to another user"), std::string::npos);
  }
}

TEST_F(SessionFileSafety, AFailedWriteLeavesNoTemporaryFile) {
  // A directory that cannot be replaced by a file makes the rename fail.
  fs::create_directories(paths().session_file / "x");
  const auto written = write();
  ASSERT_FALSE(written.has_value());
  EXPECT_FALSE(fs::exists(paths().temp_file(static_cast<std::uint32_t>(::getpid()))));
}

TEST_F(SessionFileSafety, ALockedWriteRemovesTheTemporaryFilesOfWritersThatAreGone) {
  // Yields a pid that was real and is now gone. The child leaves through _exit so that it runs
  // none of the parent's cleanup, and it must be reaped, because a zombie still counts as an
  // existing process.
  const pid_t dead = ::fork();
  if (dead == 0) {
    ::_exit(0);
  }
  ASSERT_GT(dead, 0);
  ::waitpid(dead, nullptr, 0);
  const auto of_dead = paths().temp_file(static_cast<std::uint32_t>(dead));
  // The parent process is alive while the test runs and has a pid other than our own, so it stands
  // for a concurrent writer.
  const auto of_live = paths().temp_file(static_cast<std::uint32_t>(::getppid()));
  // The x after the digits means the suffix is not a plain pid.
  const auto other = dir() / "tarvel-session.tmp.12x";
  for (const auto& file : {of_dead, of_live, other}) {
    write_text(file, "partial");
  }

  ASSERT_TRUE(write().has_value());
  EXPECT_FALSE(fs::exists(of_dead));
  EXPECT_TRUE(fs::exists(of_live)) << "a live writer's file stays";
  EXPECT_TRUE(fs::exists(other)) << "not a temporary file of the store";
}

// Someone who may rename entries beside the runtime directory keeps exchanging it with a link
// to a directory that fails the checks. Whatever the store does meanwhile happens in the
// directory it checked, or is refused; nothing ever lands behind the link.
TEST_F(SessionFileSafety, ADirectorySwappedForALinkIsNeverUsedThroughIt) {
  const auto theirs = tmp_.path() / "theirs";
  fs::create_directory(theirs);
  ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
  const auto swap = tmp_.path() / "swap";
  fs::create_directory_symlink(theirs, swap);
  // The first exchange probes for support and the second undoes it, so the loop starts with the
  // real directory under its own name.
  if (::renameat2(AT_FDCWD, dir().c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0 ||
      ::renameat2(AT_FDCWD, dir().c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE) != 0) {
    GTEST_SKIP() << "this file system cannot exchange two names";
  }

  std::atomic<bool> stop = false;
  std::thread swapper([&] {
    while (!stop) {
      (void)::renameat2(AT_FDCWD, dir().c_str(), AT_FDCWD, swap.c_str(), RENAME_EXCHANGE);
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  // The expiry grows with i, so these writes are not dropped as older than the stored session and
  // keep reaching the file. Rounds 3, 7, 11 and so on also log out, which brings the marker and
  // the audit log into the race.
  for (std::int64_t i = 0; std::chrono::steady_clock::now() < deadline; ++i) {
    (void)write_session_credential(write_request("a", "r", 100 + i, "k"), options());
    (void)read();
    if (i % 4 == 3) {
      (void)clear();
    }
  }
  stop = true;
  // The thread uses locals by reference, so it must end before they go out of scope and before the
  // result is inspected.
  swapper.join();

  // Only the link is renamed, not its target, so this path names the same directory whichever way
  // the last exchange left the two names.
  EXPECT_TRUE(fs::is_empty(theirs)) << fs::directory_iterator(theirs)->path();
}

}  // namespace
}  // namespace tarvel::session
