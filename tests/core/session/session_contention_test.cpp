// Several processes writing and logging out at once while this process keeps reading the
// files without a lock, as the watcher and the console do.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/json/strict_json.hpp"
#include "core/session/session.hpp"
#include "core/session/session_paths.hpp"
#include "core/session/session_store.hpp"
#include "core/session/session_test_support.hpp"
#include "platform/file_lock.hpp"

namespace tarvel::session {
namespace {

namespace fs = std::filesystem;
using testing::read_text;
using testing::TempDir;

// Starts one test child per job (see session_test_child.cpp); each exits with its result.
class Workers {
 public:
  explicit Workers(const std::vector<std::vector<std::string>>& jobs) {
    for (const auto& job : jobs) {
      running_.push_back(testing::start_store_child(job));
    }
  }

  // Collects children that have finished; true while any is left.
  bool running() {
    std::erase_if(running_, [this](const auto& child) {
      const auto status = child->try_wait();
      if (status && *status != 0) {
        ++failed_;
        ADD_FAILURE() << "a worker ended with " << *status << ": " << child->wait().err;
      }
      return status.has_value();
    });
    return !running_.empty();
  }
  int failed() const { return failed_; }

 private:
  std::vector<std::unique_ptr<tarvel::testing::Subprocess>> running_;
  int failed_ = 0;
};

SessionStoreOptions real_clock_options(const fs::path& dir) {
  SessionStoreOptions options;
  options.runtime_dir = [dir] { return dir; };
  return options;
}

// What a lock-free reader sees at one moment: nothing, or a complete valid session.
struct Observation {
  bool present = false;
  bool valid = false;
  Session session;
};

Observation observe(const SessionPaths& paths) {
  std::ifstream in(paths.session_file, std::ios::binary);
  if (!in) {
    return {};
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto parsed = parse_session(text);
  return {true, parsed.has_value(), parsed.value_or(Session{})};
}

TEST(SessionContention, GuardedIncrementsFromFourProcessesAreNeverLost) {
  constexpr int kProcesses = 4;
  constexpr int kIncrements = 15;
  TempDir tmp;
  const SessionPaths paths(tmp.path());

  // Each success claims one step of a counter kept in "expiresAt"; the guard must refuse
  // every write based on a state another process has already replaced.
  std::vector<std::vector<std::string>> jobs;
  for (int i = 0; i < kProcesses; ++i) {
    jobs.push_back(
        {"increment", tmp.path().string(), std::to_string(i), std::to_string(kIncrements)});
  }

  Workers workers(jobs);
  std::int64_t last = 0;
  int reads = 0;
  while (workers.running()) {
    const auto seen = observe(paths);
    ++reads;
    if (seen.present) {
      ASSERT_TRUE(seen.valid) << "a reader saw a partial or invalid session file";
      EXPECT_GE(seen.session.expires_at, last) << "the counter went backwards";
      last = seen.session.expires_at;
    }
  }
  EXPECT_EQ(workers.failed(), 0);
  EXPECT_GT(reads, 0);
  const auto final_state = observe(paths);
  ASSERT_TRUE(final_state.valid);
  EXPECT_EQ(final_state.session.expires_at, kProcesses * kIncrements);
  EXPECT_TRUE(platform::FileLock::try_lock(paths.lock_file).has_value());
}

TEST(SessionContention, WritersAndLogoutsNeverExposeAPartialFile) {
  constexpr int kRounds = 20;
  TempDir tmp;
  const SessionPaths paths(tmp.path());
  const auto options = real_clock_options(tmp.path());

  const auto dir = tmp.path().string();
  const auto rounds = std::to_string(kRounds);
  Workers workers({{"write", dir, "w0", rounds},
                   {"write", dir, "w1", rounds},
                   {"clear", dir, rounds},
                   {"clear", dir, rounds}});
  std::set<std::string> users_seen;
  while (workers.running()) {
    const auto seen = observe(paths);
    if (seen.present) {
      ASSERT_TRUE(seen.valid) << "a reader saw a partial or invalid session file";
      users_seen.insert(effective_user_key(seen.session));
    }
    const auto view = *read_session_credential(options);
    if (view && !view->logged_out) {
      EXPECT_TRUE(view->user_key == "w0" || view->user_key == "w1") << view->user_key;
    }
  }
  EXPECT_EQ(workers.failed(), 0);
  for (const auto& user : users_seen) {
    EXPECT_TRUE(user == "w0" || user == "w1") << user;
  }

  // One complete line per logout: appends under the lock never interleave.
  const auto log = read_text(paths.audit_log);
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end = log.find('\n'); end != std::string::npos;
       start = end + 1, end = log.find('\n', start)) {
    ++lines;
    const auto record = json::parse_strict(log.substr(start, end - start));
    ASSERT_TRUE(record.has_value()) << log.substr(start, end - start);
    EXPECT_EQ(record->size(), 4U);
  }
  EXPECT_EQ(start, log.size()) << "the log ends with a complete line";
  EXPECT_EQ(lines, 2 * kRounds);
  EXPECT_TRUE(platform::FileLock::try_lock(paths.lock_file).has_value());
}

}  // namespace
}  // namespace tarvel::session
