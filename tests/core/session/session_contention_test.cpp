// Several processes writing and logging out at once while this process keeps reading the
// files without a lock, as the watcher and the console do.

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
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
using testing::write_request;

// Forks one child per body; each child runs its body and exits with its result.
class Workers {
 public:
  explicit Workers(const std::vector<std::function<int()>>& bodies) {
    for (const auto& body : bodies) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::_exit(body());
      }
      if (pid > 0) {
        running_.push_back(pid);
      } else {
        ++failed_;
      }
    }
  }

  // Collects children that have finished; true while any is left.
  bool running() {
    std::erase_if(running_, [this](pid_t pid) {
      int status = 0;
      if (::waitpid(pid, &status, WNOHANG) != pid) {
        return false;
      }
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ++failed_;
      }
      return true;
    });
    return !running_.empty();
  }
  int failed() const { return failed_; }

 private:
  std::vector<pid_t> running_;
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

// The lock is not fair: under heavy load a writer may miss it for its whole 5 s budget.
// Like the console, the workers then simply try again.
std::expected<void, std::string> retry_while_busy(
    const std::function<std::expected<void, std::string>()>& command) {
  for (int attempt = 0;; ++attempt) {
    auto result = command();
    if (result || result.error() != "session lock busy" || attempt == 10) {
      return result;
    }
  }
}

TEST(SessionContention, GuardedIncrementsFromFourProcessesAreNeverLost) {
  constexpr int kProcesses = 4;
  constexpr int kIncrements = 15;
  TempDir tmp;
  const SessionPaths paths(tmp.path());
  const auto options = real_clock_options(tmp.path());

  // Each success claims one step of a counter kept in "expiresAt"; the guard must refuse
  // every write based on a state another process has already replaced.
  auto incrementer = [&](int id) {
    return [&, id] {
      for (int done = 0, attempts = 0; done < kIncrements;) {
        if (++attempts > 100000) {
          return 2;
        }
        const auto view = *read_session_credential(options);
        const std::int64_t n = view ? view->expires_at : 0;
        auto r = write_request("n" + std::to_string(n + 1) + "-p" + std::to_string(id), "r", n + 1,
                               "counter");
        r.expected_session = view ? SessionWriteGuard{view->access_token, view->refresh_token,
                                                      view->user_key, view->updated_at}
                                  : SessionWriteGuard{};
        const auto result = write_session_credential(r, options);
        if (result) {
          ++done;
        } else if (result.error() != "session changed" && result.error() != "session lock busy") {
          return 3;
        }
      }
      return 0;
    };
  };
  std::vector<std::function<int()>> bodies;
  for (int i = 0; i < kProcesses; ++i) {
    bodies.push_back(incrementer(i));
  }

  Workers workers(bodies);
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

  auto writer = [&](std::string user) {
    return [&, user] {
      for (int i = 1; i <= kRounds; ++i) {
        if (!retry_while_busy([&] {
              return write_session_credential(write_request(user + std::to_string(i), "r", i, user),
                                              options);
            })) {
          return 1;
        }
      }
      return 0;
    };
  };
  auto clearer = [&] {
    for (int i = 0; i < kRounds; ++i) {
      if (!retry_while_busy([&] { return clear_session_credential(options); })) {
        return 1;
      }
    }
    return 0;
  };

  Workers workers({writer("w0"), writer("w1"), clearer, clearer});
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
