// The watcher's comparison, and its thread driven one poll at a time: the runtime
// directory resolver is called at the start of every poll, so the test holds each poll
// there until it has changed the store.

#include "core/session/session_watcher.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/session/session_change.hpp"
#include "core/session/session_test_support.hpp"
#include "platform/thread_name.hpp"

namespace tarvel::session {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::store_options;
using testing::TempDir;
using testing::write_request;
using testing::write_text;

// Refresh token and scopes are fixed, so two results differ only in the arguments.
Session session_of(std::string key, std::string access, std::int64_t expires) {
  Session s;
  s.user_key = std::move(key);
  s.access_token = std::move(access);
  s.refresh_token = "r";
  s.expires_at = expires;
  s.scopes = {"a", "b"};
  return s;
}

TEST(CompareSessions, ReportsIdentityAndCredentialChangesOnly) {
  const Session base = session_of("k", "t", 1);
  // Applies one edit to a copy of base, so each expectation below tests a single field.
  auto changed = [&](auto edit) {
    Session s = base;
    edit(s);
    return compare_sessions(base, s);
  };
  const SessionChange same_identity{"k", false};

  EXPECT_EQ(compare_sessions(std::nullopt, std::nullopt), std::nullopt);
  EXPECT_EQ(compare_sessions(std::nullopt, base), (SessionChange{"k", true}));
  // Losing the session counts as an identity change, with no key to report.
  EXPECT_EQ(compare_sessions(base, std::nullopt), (SessionChange{std::nullopt, true}));
  EXPECT_EQ(compare_sessions(base, session_of("k2", "t", 1)), (SessionChange{"k2", true}));

  EXPECT_EQ(changed([](Session& s) { s.updated_at = 9; }), std::nullopt);
  EXPECT_EQ(changed([](Session& s) { s.updated_by = "x"; }), std::nullopt);
  EXPECT_EQ(changed([](Session& s) { s.version = 3; }), std::nullopt);
  EXPECT_EQ(changed([](Session& s) { s.access_token = "T"; }), same_identity);
  EXPECT_EQ(changed([](Session& s) { s.refresh_token = "r2"; }), same_identity);
  // An id token that is present but empty still differs from none.
  EXPECT_EQ(changed([](Session& s) { s.id_token = ""; }), same_identity);
  EXPECT_EQ(changed([](Session& s) { s.expires_at = 2; }), same_identity);
  EXPECT_EQ(changed([](Session& s) { s.org_id = "o"; }), same_identity);
  EXPECT_EQ(changed([](Session& s) { s.scopes = {"b", "a"}; }), same_identity);

  // The stored key matters only through the effective key.
  Session org = base;
  // Without a user key, org "o" gives the effective key ":o", so storing ":o" explicitly changes
  // nothing.
  org.user_key = std::nullopt;
  org.org_id = "o";
  Session same_key = org;
  same_key.user_key = ":o";
  EXPECT_EQ(compare_sessions(org, same_key), std::nullopt);
}

// Holds every poll after the first at its start until the test lets it run.
class PollGate {
 public:
  explicit PollGate(fs::path dir) : dir_(std::move(dir)) {}

  // The returned function runs on the watcher's thread and captures this, so the gate must outlive
  // the watcher. Its first call returns at once; later ones block until step() grants a permit or
  // open() is called.
  std::function<fs::path()> resolver() {
    return [this] {
      std::unique_lock lock(mutex_);
      if (calls_++ == 0) {
        return dir_;  // the snapshot taken at start
      }
      waiting_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return permits_ > 0 || open_; });
      // A poll let through by open() may find no permit, and the count must not go below zero.
      if (permits_ > 0) {
        --permits_;
      }
      // Cleared under the same lock that raises served_, so step() cannot take the wait that just
      // ended for the next one.
      waiting_ = false;
      ++served_;
      changed_.notify_all();
      return dir_;
    };
  }

  // Runs exactly one poll and returns once it is over (the next one is waiting).
  void step() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_; });
    // A poll is over only when the thread is back at the gate. With served_ at 2 the target is 3:
    // the released call raises served_ to 3 and clears waiting_, the poll does its work, and the
    // next call sets waiting_ again, which ends the step.
    const int target = served_ + 1;
    ++permits_;
    changed_.notify_all();
    changed_.wait(lock, [&] { return served_ >= target && waiting_; });
  }

  // Lets the held poll and all later ones pass, since open_ is never cleared.
  void open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  fs::path dir_;
  std::mutex mutex_;
  // Signals in both directions, between the test and the watcher's thread, hence notify_all.
  std::condition_variable changed_;
  int calls_ = 0;
  int served_ = 0;
  int permits_ = 0;
  bool waiting_ = false;
  bool open_ = false;
};

// Hands events from the watcher's thread to the test's thread, each stored as name, space and
// payload. The mutex guards both the list and the thread name.
class EventLog {
 public:
  SessionEventSink sink() {
    return [this](std::string_view name, std::string_view payload) {
      const std::lock_guard lock(mutex_);
      events_.push_back(std::string(name) + " " + std::string(payload));
      thread_name_ = platform::current_thread_name();
    };
  }
  // Empties the log, so each call returns only what arrived since the previous one.
  std::vector<std::string> take() {
    const std::lock_guard lock(mutex_);
    return std::exchange(events_, {});
  }
  std::string thread_name() {
    const std::lock_guard lock(mutex_);
    return thread_name_;
  }
  bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      {
        const std::lock_guard lock(mutex_);
        if (events_.size() >= count) {
          return true;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> events_;
  std::string thread_name_;
};

const std::string kChanged = "tarvel-session-changed null";
// The payload is JSON text, so callers pass a user key with its quotes and a missing one as null.
std::string identity(const std::string& payload) {
  return "tarvel-identity-changed " + payload;
}

class SessionWatcherTest : public ::testing::Test {
 protected:
  void start(SessionEventSink sink) {
    // The gate sets the pace, so the interval only needs to be short.
    watcher_.emplace(SessionWatcherOptions{
        .runtime_dir = gate_.resolver(), .interval = std::chrono::milliseconds(1), .sink = sink});
    ASSERT_TRUE(watcher_->running());
  }
  void TearDown() override {
    // The gate opens first, so that a poll held in the resolver can return and the watcher's
    // thread can finish.
    gate_.open();
    watcher_.reset();
  }
  void write(SessionWriteRequest r, std::int64_t now = 1) {
    ASSERT_TRUE(write_session_credential(r, store_options(dir(), now)).has_value());
  }
  fs::path dir() const { return tmp_.path(); }

  // Member order matters: gate_ is initialised from tmp_, and watcher_ comes last so that it is
  // destroyed before the gate and the log its thread uses.
  TempDir tmp_;
  PollGate gate_{tmp_.path()};
  EventLog log_;
  std::optional<SessionWatcher> watcher_;
};

// The steps build on each other: each one starts from the store the previous one left, so they
// cannot be reordered freely.
TEST_F(SessionWatcherTest, ReportsEachPolledDifferenceInOrder) {
  std::string saved;
  struct Step {
    const char* name;
    std::function<void()> change;
    std::vector<std::string> events;
  };
  auto req = [](std::string access, std::int64_t expires, std::string key) {
    auto r = write_request(std::move(access), "r", expires, std::move(key));
    r.scopes = {"x", "y"};
    return r;
  };
  const Step steps[] = {
      {"nothing yet", [] {}, {}},
      {"first sign-in", [&] { write(req("a1", 10, "u1")); }, {kChanged, identity("\"u1\"")}},
      {"token refresh", [&] { write(req("a2", 20, "u1")); }, {kChanged}},
      {"rewrite with the same tokens",
       [&] {
         // Only the writer's name and the clock differ from the last write, so the file is
         // rewritten but the comparison finds nothing.
         auto r = req("a2", 20, "u1");
         r.updated_by = "someone else";
         write(r, 99);
       },
       {}},
      {"scopes reordered",
       [&] {
         auto r = req("a2", 20, "u1");
         r.scopes = {"y", "x"};
         write(r);
       },
       {kChanged}},
      {"another user", [&] { write(req("b", 1, "u2")); }, {kChanged, identity("\"u2\"")}},
      {"two users within one interval",
       [&] {
         // The poll is held during both writes, so u3 is gone before the watcher could see it.
         write(req("c", 1, "u3"));
         write(req("d", 1, "u4"));
       },
       {kChanged, identity("\"u4\"")}},
      {"change undone within one interval",
       [&] {
         // Putting the old text back before the poll leaves u4's session as last seen.
         const auto before = read_text(SessionPaths(dir()).session_file);
         write(req("e", 1, "u5"));
         write_text(SessionPaths(dir()).session_file, before);
       },
       {}},
      {"file turns invalid",
       [&] {
         // Kept for the next step, which restores u4. An unreadable session is reported just like
         // a logout.
         saved = read_text(SessionPaths(dir()).session_file);
         write_text(SessionPaths(dir()).session_file, "{");
       },
       {kChanged, identity("null")}},
      {"file valid again",
       [&] { write_text(SessionPaths(dir()).session_file, saved); },
       {kChanged, identity("\"u4\"")}},
      {"logout",
       [&] { ASSERT_TRUE(clear_session_credential(store_options(dir())).has_value()); },
       {kChanged, identity("null")}},
      {"logged out, nothing changes", [] {}, {}},
  };
  start(log_.sink());
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    step.change();
    // Returns after the poll is over, so take() sees all of its events.
    gate_.step();
    EXPECT_EQ(log_.take(), step.events);
  }
  // Linux keeps at most 15 characters of a thread name, so the expected one is cut to
  // "tarvel-session-".
  EXPECT_EQ(log_.thread_name(), std::string("tarvel-session-watch").substr(0, 15));
}

TEST_F(SessionWatcherTest, ASessionPresentAtStartRaisesNothing) {
  // Written before the watcher starts, so it belongs to the first snapshot and is no difference to
  // later polls.
  write(write_request("a", "r", 1, "u"));
  start(log_.sink());
  gate_.step();
  gate_.step();
  EXPECT_TRUE(log_.take().empty());
}

TEST_F(SessionWatcherTest, KeepsPollingWhenTheSinkFails) {
  int calls = 0;
  std::mutex mutex;
  start([&](std::string_view, std::string_view) {
    const std::lock_guard lock(mutex);
    ++calls;
    throw std::runtime_error("window gone");
  });
  write(write_request("a", "r", 1, "u"));
  gate_.step();
  write(write_request("b", "r", 1, "u2"));
  gate_.step();
  const std::lock_guard lock(mutex);
  // Two changes with two events each make four calls, although every call throws.
  EXPECT_EQ(calls, 4) << "both events of both changes were still offered";
}

TEST(SessionWatcherTiming, ReportsAnotherWriterWithinAFewIntervals) {
  TempDir tmp;
  EventLog log;
  // No gate here: the watcher polls on its own timer. Declared last, it is destroyed before the
  // log and directory it uses.
  const SessionWatcher watcher({.runtime_dir = [dir = tmp.path()] { return dir; },
                                .interval = std::chrono::milliseconds(20),
                                .sink = log.sink()});
  ASSERT_TRUE(write_session_credential(write_request("a", "r", 1, "u"), store_options(tmp.path()))
                  .has_value());
  // One sign-in raises two events, so both must arrive before the log is taken.
  ASSERT_TRUE(log.wait_for(2, std::chrono::seconds(5)));
  EXPECT_EQ(log.take(), (std::vector<std::string>{kChanged, identity("\"u\"")}));
}

TEST(SessionWatcherTiming, ReportsAWriteOfAnotherProcess) {
  TempDir tmp;
  EventLog log;
  const SessionWatcher watcher({.runtime_dir = [dir = tmp.path()] { return dir; },
                                .interval = std::chrono::milliseconds(20),
                                .sink = log.sink()});
  // One round of the write job stores a single session with the user key "other".
  const auto writer = testing::start_store_child({"write", tmp.path().string(), "other", "1"});
  ASSERT_EQ(writer->wait().status, 0);
  ASSERT_TRUE(log.wait_for(2, std::chrono::seconds(5)));
  EXPECT_EQ(log.take(), (std::vector<std::string>{kChanged, identity("\"other\"")}));
}

}  // namespace
}  // namespace tarvel::session
