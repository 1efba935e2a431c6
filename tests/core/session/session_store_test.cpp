// The three session commands on a private runtime directory, with a fixed clock.

#include "core/session/session_store.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/json/strict_json.hpp"
#include "core/session/session.hpp"
#include "core/session/session_paths.hpp"
#include "core/session/session_test_support.hpp"
#include "platform/file_lock.hpp"

namespace tarvel::session {
namespace {

using testing::LockHolder;
using testing::read_text;
using testing::store_options;
using testing::TempDir;
using testing::write_request;
using testing::write_text;

namespace fs = std::filesystem;

// Wraps the store's calls around a private directory and a clock set per call: writes happen at
// 1000 and logouts at 2000 unless a test says otherwise, so stored times can be compared exactly.
class SessionStoreTest : public ::testing::Test {
 protected:
  // Deliberately not created here; the store has to make it on the first write.
  fs::path dir() const { return tmp_.path() / "runtime"; }
  SessionPaths paths() const { return SessionPaths(dir()); }
  SessionStoreOptions options(std::int64_t now = 1000) const { return store_options(dir(), now); }

  std::optional<SessionView> read() const { return *read_session_credential(options()); }
  std::expected<void, std::string> write(const SessionWriteRequest& r, std::int64_t now = 1000) {
    return write_session_credential(r, options(now));
  }
  std::expected<void, std::string> clear(std::int64_t now = 2000) {
    return clear_session_credential(options(now));
  }
  // Parses the session file directly, ignoring the logout marker, and so shows fields the view
  // lacks, such as version. Gives nothing if the text is not a valid session.
  std::optional<Session> stored() const {
    auto s = parse_session(read_text(paths().session_file));
    return s ? std::optional(*s) : std::nullopt;
  }
  // The lock taken to find out is a temporary and is released again before this returns. A lock
  // the store still held in this same process would make it fail, so it also detects a leaked
  // handle.
  bool lock_is_free() const { return platform::FileLock::try_lock(paths().lock_file).has_value(); }

  TempDir tmp_;
};

mode_t mode_of(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  // The mask drops the file type bits. If stat fails, the zeroed struct gives 0, which equals
  // neither of the expected modes.
  return st.st_mode & 0777;
}

// A read must not create the runtime directory as a side effect.
TEST_F(SessionStoreTest, EmptyStoreReadsNullAndCreatesNothing) {
  EXPECT_EQ(read(), std::nullopt);
  EXPECT_FALSE(fs::exists(dir()));
}

TEST_F(SessionStoreTest, WriteStoresEveryValueOwnerOnly) {
  auto r = write_request("acc", "ref", 5000, "sub:o");
  r.id_token = "id";
  r.org_id = "o";
  r.scopes = {"b", "a"};
  r.updated_by = "console";
  ASSERT_TRUE(write(r, 1234).has_value());

  const auto view = read();
  ASSERT_TRUE(view.has_value());
  // The update time 1234 comes from the store's clock and not from the request.
  EXPECT_EQ(
      *view,
      (SessionView{false, "acc", "ref", "id", 5000, "o", "sub:o", {"b", "a"}, "console", 1234}));
  EXPECT_EQ(stored()->version, 1U);
  EXPECT_EQ(mode_of(dir()), 0700U);
  EXPECT_EQ(mode_of(paths().session_file), 0600U);
  // The temporary file has become the session file through the rename, so nothing may be left
  // under its own name.
  EXPECT_FALSE(fs::exists(paths().temp_file(static_cast<std::uint32_t>(::getpid()))));
  EXPECT_TRUE(lock_is_free());
}

TEST_F(SessionStoreTest, UpdatedAtIsTakenBeforeWaitingForTheLock) {
  std::int64_t clock = 10;
  auto opts = options();
  // Returns a new value on each call, so a stored 10 proves that the first reading was kept.
  opts.now_ms = [&clock] { return clock++; };
  ASSERT_TRUE(write_session_credential(write_request("a", "r", 1), opts).has_value());
  EXPECT_EQ(stored()->updated_at, 10);

  opts.now_ms = [] { return std::int64_t{-50}; };
  // Expiry 2 is later than the stored 1, so this write is not dropped as older and its update time
  // does reach the file.
  ASSERT_TRUE(write_session_credential(write_request("a", "r", 2), opts).has_value());
  EXPECT_EQ(stored()->updated_at, 0) << "a clock before 1970 reads as 0";
}

// The store states a guarded write can meet.
enum class Store { Empty, Invalid, LoggedOut, SignedIn, SignedInOrgOnly, SignedInLegacy };

// Adds a way to bring the store into a named state, using the store's own calls where possible so
// that the files look as they would in use.
class GuardedWriteTest : public SessionStoreTest {
 protected:
  void prepare(Store state) {
    switch (state) {
      case Store::Empty:
        break;
      case Store::Invalid:
        fs::create_directories(dir());
        // The text breaks off inside a string, so it cannot be parsed. The store has not run yet,
        // which is why the directory is made by hand.
        write_text(paths().session_file, R"({"version":1,"accessToken":"a)");
        break;
      case Store::LoggedOut:
        // Logging out of an empty store still leaves a marker, so this state is a marker without a
        // session.
        ASSERT_TRUE(clear().has_value());
        break;
      case Store::SignedIn:
        // The update time 500 is what the guards in the table below must quote.
        ASSERT_TRUE(write(write_request("a", "r", 100, "sub:o"), 500).has_value());
        break;
      // The braces are needed because a switch may not jump past the initialization of r into a
      // later case.
      case Store::SignedInOrgOnly: {
        auto r = write_request("a", "r", 100);
        r.org_id = "o";
        ASSERT_TRUE(write(r, 500).has_value());
        break;
      }
      case Store::SignedInLegacy:
        // With neither user key nor organisation the effective key is "__legacy__".
        ASSERT_TRUE(write(write_request("a", "r", 100), 500).has_value());
        break;
    }
  }
};

TEST_F(GuardedWriteTest, WritesOnlyWhenTheGuardDescribesTheStore) {
  const SessionWriteGuard all_null{};
  struct Case {
    const char* name;
    Store state;
    SessionWriteGuard guard;
    bool accepted;
  };
  // A guard with nothing set stands for "no session": it passes on an empty store and on an
  // unreadable file but not after a logout, so such a write cannot undo a logout. With a session
  // present all four values must match, and the key is the effective one: organisation "o" is
  // matched by ":o", not by the empty key actually stored.
  const Case cases[] = {
      {"empty, all null", Store::Empty, all_null, true},
      {"empty, a token", Store::Empty, {"a", {}, {}, {}}, false},
      {"empty, only updatedAt", Store::Empty, {{}, {}, {}, 0}, false},
      {"invalid file, all null", Store::Invalid, all_null, true},
      {"logged out, all null", Store::LoggedOut, all_null, false},
      {"signed in, exact", Store::SignedIn, {"a", "r", "sub:o", 500}, true},
      {"signed in, updatedAt 1 ms off", Store::SignedIn, {"a", "r", "sub:o", 501}, false},
      {"signed in, all null", Store::SignedIn, all_null, false},
      {"signed in, other refresh", Store::SignedIn, {"a", "r2", "sub:o", 500}, false},
      {"org only, organisation key", Store::SignedInOrgOnly, {"a", "r", ":o", 500}, true},
      {"org only, empty key", Store::SignedInOrgOnly, {"a", "r", "", 500}, false},
      {"legacy, legacy key", Store::SignedInLegacy, {"a", "r", "__legacy__", 500}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A session or marker left by the previous case would change the state being tested.
    fs::remove_all(dir());
    prepare(c.state);
    const auto before = read_text(paths().session_file);

    // Expiry 900 is later than the stored 100. Otherwise an accepted write for the same identity
    // could be dropped as older and still report success, and the check for the new token would
    // fail for the wrong reason.
    auto request = write_request("new", "newr", 900, "sub:o");
    request.expected_session = c.guard;
    const auto result = write(request, 800);

    if (c.accepted) {
      ASSERT_TRUE(result.has_value()) << result.error();
      EXPECT_EQ(read()->access_token, "new");
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), "session changed");
      // A refused write must leave the file unchanged byte for byte, not merely equivalent.
      EXPECT_EQ(read_text(paths().session_file), before);
    }
    EXPECT_TRUE(lock_is_free());
  }
}

// A writer killed between its temporary file and the rename leaves its tokens behind; the
// next writer, holding the lock, knows no one else is using such a file.
TEST_F(SessionStoreTest, AWriteRemovesTemporaryFilesOfKilledWriters) {
  ASSERT_TRUE(write(write_request("a1", "r1", 10)));
  // Fits the 32-bit number in the file name but is larger than a positive pid_t can be, so no
  // running process can own this file.
  const auto abandoned = paths().temp_file(4'000'000'000U);
  write_text(abandoned, R"({"accessToken":"leaked"})");
  // Shares the start of the name but is not a temporary file, so the cleanup has to leave it.
  write_text(dir() / "tarvel-session.json.bak", "kept");

  ASSERT_TRUE(write(write_request("a2", "r2", 20)));
  EXPECT_FALSE(fs::exists(abandoned));
  EXPECT_TRUE(fs::exists(dir() / "tarvel-session.json.bak"));
  EXPECT_EQ(stored()->access_token, "a2");
}

TEST_F(SessionStoreTest, DropsOlderSessionsOfTheSameIdentityButReportsSuccess) {
  struct Case {
    const char* name;
    SessionWriteRequest next;
    bool written;
  };
  // Against the stored expiry of 100 for identity k, a later expiry is written and an earlier one
  // is dropped. At exactly 100 the tokens decide: the same pair is written again, a different pair
  // is dropped. Another identity is written even with expiry 1, because expiries are compared only
  // within one identity.
  const Case cases[] = {
      {"same tokens, same expiry", write_request("a", "r", 100, "k"), true},
      {"same tokens, earlier expiry", write_request("a", "r", 99, "k"), false},
      {"new tokens, same expiry", write_request("a2", "r2", 100, "k"), false},
      {"new access token only, later expiry", write_request("a2", "r", 101, "k"), true},
      {"new tokens, earlier expiry", write_request("a2", "r2", 50, "k"), false},
      {"other identity, earlier expiry", write_request("a2", "r2", 1, "other"), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir());
    ASSERT_TRUE(write(write_request("a", "r", 100, "k"), 10).has_value());
    ASSERT_TRUE(clear().has_value());
    // This write also removes the marker the logout left, so the test has to plant one again.
    ASSERT_TRUE(write(write_request("a", "r", 100, "k"), 10).has_value());
    write_text(paths().logout_marker, "1");  // a marker left over from an earlier logout

    auto next = c.next;
    // Differs from the "test" in the stored session, so the file shows which of the two writes it
    // came from.
    next.updated_by = "second";
    // Success does not mean the session was stored: a dropped write returns the same result.
    ASSERT_TRUE(write(next, 20).has_value());

    const auto s = stored();
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(s->updated_by, c.written ? "second" : "test");
    EXPECT_EQ(s->updated_at, c.written ? 20 : 10);
    EXPECT_FALSE(fs::exists(paths().logout_marker)) << "removed even when the write is dropped";
  }
}

TEST_F(SessionStoreTest, LogoutMarkerGivesTheLoggedOutViewUntilTheNextUnguardedWrite) {
  ASSERT_TRUE(write(write_request("a", "r", 100, "k")).has_value());
  ASSERT_TRUE(clear(4321).has_value());
  EXPECT_FALSE(fs::exists(paths().session_file));
  // The marker holds the time of the logout as plain decimal text.
  EXPECT_EQ(read_text(paths().logout_marker), "4321");
  EXPECT_EQ(read(), logged_out_view());

  // Expiry 1 is far below the earlier 100, but the logout removed that session and the identity is
  // new, so nothing makes this write count as older.
  ASSERT_TRUE(write(write_request("b", "r", 1, "k2")).has_value());
  EXPECT_FALSE(fs::exists(paths().logout_marker));
  EXPECT_EQ(read()->access_token, "b");
}

TEST_F(SessionStoreTest, AReadableSessionWinsOverTheMarker) {
  ASSERT_TRUE(write(write_request("a", "r", 100, "k")).has_value());
  write_text(paths().logout_marker, "1");
  const auto view = read();
  ASSERT_TRUE(view.has_value());
  EXPECT_FALSE(view->logged_out);
  EXPECT_EQ(view->access_token, "a");

  // Once the session file no longer parses, the marker decides, and the result is the logged-out
  // view and not null.
  write_text(paths().session_file, "{ broken");
  EXPECT_EQ(read(), logged_out_view());
}

TEST_F(SessionStoreTest, EveryClearAppendsOneAuditLine) {
  ASSERT_TRUE(clear(1).has_value());  // no session file: still a logout
  ASSERT_TRUE(write(write_request("a", "r", 100, "k")).has_value());
  ASSERT_TRUE(clear(2).has_value());

  const auto log = read_text(paths().audit_log);
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  std::size_t lines = 0;
  std::size_t start = 0;
  // Stops when no newline is left, so text after the last one would not be counted; the check on
  // the final character above rules that out.
  for (std::size_t end = log.find('\n'); end != std::string::npos;
       start = end + 1, end = log.find('\n', start)) {
    const auto line = log.substr(start, end - start);
    ++lines;
    // The two logouts ran at times 1 and 2, so the line number is also the expected time. The
    // prefix pins the order of the first two members, which the parsed record could not show.
    const std::string prefix =
        "{\"at\":" + std::to_string(lines) + ",\"event\":\"explicit_logout\"";
    EXPECT_EQ(line.rfind(prefix, 0), 0U) << line;
    const auto record = json::parse_strict(line);
    ASSERT_TRUE(record.has_value()) << line;
    EXPECT_EQ((*record)["pid"], ::getpid());
    EXPECT_EQ((*record)["process"], "session_store_test");
  }
  EXPECT_EQ(lines, 2U);
}

TEST_F(SessionStoreTest, FailuresReportTheirTextAndLeaveTheStoreAsItWas) {
  ASSERT_TRUE(write(write_request("a", "r", 100, "k")).has_value());

  // A directory where the marker belongs: the bare error, the session untouched.
  fs::create_directories(paths().logout_marker / "x");
  // The marker is written before the session is deleted. If that fails, the logout ends with the
  // session still usable and nothing logged.
  auto cleared = clear();
  ASSERT_FALSE(cleared.has_value());
  EXPECT_NE(cleared.error().find("tarvel-session.logout"), std::string::npos) << cleared.error();
  // Not found at position 0 means the error does not start with the prefix used for session file
  // failures.
  EXPECT_EQ(cleared.error().rfind("session io: ", 0), std::string::npos);
  EXPECT_EQ(read()->access_token, "a");
  EXPECT_FALSE(fs::exists(paths().audit_log));
  fs::remove_all(paths().logout_marker);

  // A session file that cannot be replaced or deleted.
  fs::remove(paths().session_file);
  // The entry inside matters: a directory that is not empty can neither be replaced by a rename
  // nor removed by a plain delete.
  fs::create_directories(paths().session_file / "x");
  auto written = write(write_request("b", "r", 200, "k"));
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error().rfind("session io: ", 0), 0U) << written.error();
  cleared = clear();
  ASSERT_FALSE(cleared.has_value());
  EXPECT_EQ(cleared.error().rfind("session io: ", 0), 0U) << cleared.error();
  // The marker was already in place when the deletion failed, and it stays. The audit line comes
  // last, so it records only logouts that really removed the session.
  EXPECT_TRUE(fs::exists(paths().logout_marker));
  EXPECT_FALSE(fs::exists(paths().audit_log)) << "no audit line while the session remains";
  EXPECT_TRUE(lock_is_free());
}

TEST_F(SessionStoreTest, AnUnwritableAuditLogDoesNotStopALogout) {
  // A directory at the log's path makes opening it for append fail. The log is best effort, and
  // the logout still succeeds.
  fs::create_directories(paths().audit_log);
  ASSERT_TRUE(clear().has_value());
  EXPECT_EQ(read(), logged_out_view());
}

TEST_F(SessionStoreTest, ReportsBusyWhileAnotherProcessHoldsTheLock) {
  ASSERT_TRUE(write(write_request("a", "r", 100, "k")).has_value());
  auto opts = options();
  // Long enough to measure, short enough to keep the test quick.
  opts.lock_budget = std::chrono::milliseconds(200);
  LockHolder other(paths().lock_file);
  ASSERT_TRUE(other.holds());

  const auto start = std::chrono::steady_clock::now();
  const auto written = write_session_credential(write_request("b", "r", 200, "k"), opts);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(written.has_value());
  EXPECT_EQ(written.error(), "session lock busy");
  // Only the lower bound is checked, since how much longer the wait takes depends on the load of
  // the machine.
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_EQ(clear_session_credential(opts).error(), "session lock busy");
  // Reading takes no lock, so it works while the other process holds it and still sees the old
  // session.
  EXPECT_EQ(read()->access_token, "a");

  other.release();
  EXPECT_TRUE(write_session_credential(write_request("b", "r", 200, "k"), opts).has_value());
}

TEST_F(SessionStoreTest, AnUnusableDirectoryCountsAsBusy) {
  // A regular file in the middle of the path means the runtime directory cannot be created. The
  // callers see that as a busy lock and not as a separate error.
  write_text(tmp_.path() / "file", "x");
  auto opts = store_options(tmp_.path() / "file" / "runtime");
  opts.lock_budget = std::chrono::milliseconds(0);
  EXPECT_EQ(write_session_credential(write_request("a", "r", 1), opts).error(),
            "session lock busy");
  EXPECT_EQ(clear_session_credential(opts).error(), "session lock busy");
}

TEST(SessionRuntimeDir, FollowsTheEnvironmentThenTheHomeFolder) {
  const char* env_dir = std::getenv("TARVEL_SESSION_RUNTIME_DIR");
  // Copied into a string because the pointer from getenv may become invalid once setenv changes
  // the variable.
  const auto saved_dir = env_dir ? std::optional<std::string>(env_dir) : std::nullopt;
  const char* home = std::getenv("HOME");
  const auto saved_home = home != nullptr ? std::optional<std::string>(home) : std::nullopt;

  ::setenv("TARVEL_SESSION_RUNTIME_DIR", "/some/where", 1);
  EXPECT_EQ(session_runtime_dir(), fs::path("/some/where"));
  ::setenv("TARVEL_SESSION_RUNTIME_DIR", "", 1);
  // A variable that is set but empty still counts as set: it gives the current directory, not the
  // home folder.
  EXPECT_EQ(session_runtime_dir(), fs::path("."));
  ::unsetenv("TARVEL_SESSION_RUNTIME_DIR");
  ::setenv("HOME", "/home/op", 1);
  EXPECT_EQ(session_runtime_dir(), fs::path("/home/op/.tarvel/runtime"));

  // The environment belongs to the whole process, so tests that run later would see the changes. A
  // variable that was not set before must be unset again, not set to an empty string.
  if (saved_home) {
    ::setenv("HOME", saved_home->c_str(), 1);
  } else {
    ::unsetenv("HOME");
  }
  // No else branch is needed, because the variable was already unset above.
  if (saved_dir) {
    ::setenv("TARVEL_SESSION_RUNTIME_DIR", saved_dir->c_str(), 1);
  }
}

}  // namespace
}  // namespace tarvel::session
