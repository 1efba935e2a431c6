// The other process of the multi-process store tests: started by them with one job, it works
// on the same runtime directory through the real store and reports by its exit code.
//
//   hold-lock <lock file>          takes the lock, prints "held" or "busy", keeps it until
//                                  its standard input ends
//   increment <dir> <id> <count>   claims <count> steps of a counter kept in "expiresAt",
//                                  each by a write guarded with the state it read
//   write <dir> <user> <rounds>    writes sessions <user>1 ... <user><rounds> of that user
//   clear <dir> <rounds>           logs out <rounds> times

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/session/session_store.hpp"
#include "core/session/session_test_support.hpp"
#include "platform/file_lock.hpp"

namespace {

using namespace tarvel::session;
using testing::write_request;

SessionStoreOptions real_clock_options(const std::filesystem::path& dir) {
  SessionStoreOptions options;
  options.runtime_dir = [dir] { return dir; };
  return options;
}

int hold_lock(const std::filesystem::path& file) {
  const auto lock = tarvel::platform::FileLock::try_lock(file);
  std::puts(lock ? "held" : "busy");
  std::fflush(stdout);
  while (std::getchar() != EOF) {
  }
  return 0;
}

int increment(const std::filesystem::path& dir, const std::string& id, int count) {
  const auto options = real_clock_options(dir);
  for (int done = 0, attempts = 0; done < count;) {
    if (++attempts > 100000) {
      return 2;
    }
    const auto view = *read_session_credential(options);
    const std::int64_t n = view ? view->expires_at : 0;
    auto r = write_request("n" + std::to_string(n + 1) + "-p" + id, "r", n + 1, "counter");
    r.expected_session = view ? SessionWriteGuard{view->access_token, view->refresh_token,
                                                  view->user_key, view->updated_at}
                              : SessionWriteGuard{};
    const auto result = write_session_credential(r, options);
    if (result) {
      ++done;
    } else if (result.error() != "session changed" && result.error() != "session lock busy") {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return 3;
    }
  }
  return 0;
}

// The lock is not fair: under heavy load a writer may miss it for its whole 5 s budget.
// Like the console, the workers then simply try again.
bool retry_while_busy(const std::function<std::expected<void, std::string>()>& command) {
  for (int attempt = 0;; ++attempt) {
    auto result = command();
    if (result) {
      return true;
    }
    if (result.error() != "session lock busy" || attempt == 10) {
      std::fprintf(stderr, "%s\n", result.error().c_str());
      return false;
    }
  }
}

int write(const std::filesystem::path& dir, const std::string& user, int rounds) {
  const auto options = real_clock_options(dir);
  for (int i = 1; i <= rounds; ++i) {
    if (!retry_while_busy([&] {
          return write_session_credential(write_request(user + std::to_string(i), "r", i, user),
                                          options);
        })) {
      return 1;
    }
  }
  return 0;
}

int clear(const std::filesystem::path& dir, int rounds) {
  const auto options = real_clock_options(dir);
  for (int i = 0; i < rounds; ++i) {
    if (!retry_while_busy([&] { return clear_session_credential(options); })) {
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "hold-lock") {
    return hold_lock(args[1]);
  }
  if (args.size() == 4 && args[0] == "increment") {
    return increment(args[1], args[2], std::stoi(args[3]));
  }
  if (args.size() == 4 && args[0] == "write") {
    return write(args[1], args[2], std::stoi(args[3]));
  }
  if (args.size() == 3 && args[0] == "clear") {
    return clear(args[1], std::stoi(args[2]));
  }
  std::fprintf(stderr, "session_test_child: unknown job\n");
  return 64;
}
