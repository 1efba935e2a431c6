// Cost of the session commands on a real file system: every write and logout flushes its
// file to disk, so these are dominated by the disk, not by JSON.

#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/session/session_store.hpp"

namespace {

using namespace tarvel::session;
namespace fs = std::filesystem;

class Store {
 public:
  Store() {
    std::string pattern = (fs::temp_directory_path() / "tarvel-session-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    dir_ = pattern;
    options.runtime_dir = [dir = dir_] { return dir; };
    options.now_ms = [this] { return ++clock_; };
  }
  ~Store() { fs::remove_all(dir_); }
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  std::int64_t last_time() const { return clock_; }

  SessionStoreOptions options;

 private:
  fs::path dir_;
  std::int64_t clock_ = 0;
};

SessionWriteRequest signed_in(std::int64_t n, const std::string& user = "sub:org") {
  SessionWriteRequest r;
  r.access_token = "access-" + std::to_string(n) + std::string(800, 'a');  // JWT-sized
  r.refresh_token = "refresh-" + std::to_string(n);
  r.id_token = "id-" + std::to_string(n);
  r.expires_at = n;
  r.org_id = "org";
  r.user_key = user;
  r.scopes = {"buyer:cluster:read", "buyer:cluster:write", "platform:admin"};
  r.updated_by = "bench";
  return r;
}

void check(const std::expected<void, std::string>& result, benchmark::State& state) {
  if (!result) {
    state.SkipWithError(result.error().c_str());
  }
}

void BM_Read(benchmark::State& state) {
  Store store;
  check(write_session_credential(signed_in(1), store.options), state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(read_session_credential(store.options));
  }
}
BENCHMARK(BM_Read);

void BM_WriteUnguarded(benchmark::State& state) {
  Store store;
  std::int64_t n = 0;
  for (auto _ : state) {
    check(write_session_credential(signed_in(++n), store.options), state);
  }
}
BENCHMARK(BM_WriteUnguarded)->Unit(benchmark::kMicrosecond);

void BM_WriteGuarded(benchmark::State& state) {
  Store store;
  std::int64_t n = 1;
  check(write_session_credential(signed_in(n), store.options), state);
  for (auto _ : state) {
    auto r = signed_in(n + 1);
    const auto previous = signed_in(n);
    r.expected_session = SessionWriteGuard{previous.access_token, previous.refresh_token, "sub:org",
                                           store.last_time()};
    check(write_session_credential(r, store.options), state);
    ++n;
  }
}
BENCHMARK(BM_WriteGuarded)->Unit(benchmark::kMicrosecond);

void BM_ClearSignedIn(benchmark::State& state) {
  Store store;
  std::int64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    check(write_session_credential(signed_in(++n), store.options), state);
    state.ResumeTiming();
    check(clear_session_credential(store.options), state);
  }
}
BENCHMARK(BM_ClearSignedIn)->Unit(benchmark::kMicrosecond);

// Three other processes write the same store without pause while this one is timed.
void BM_WriteContendedFourProcesses(benchmark::State& state) {
  Store store;
  std::vector<pid_t> others;
  for (int p = 1; p <= 3; ++p) {
    const pid_t pid = ::fork();
    if (pid < 0) {
      state.SkipWithError("fork failed");
      break;
    }
    if (pid == 0) {
      for (std::int64_t n = 0;; ++n) {
        (void)write_session_credential(signed_in(n, "other-" + std::to_string(p)), store.options);
      }
    }
    others.push_back(pid);
  }
  std::int64_t n = 0;
  for (auto _ : state) {
    check(write_session_credential(signed_in(++n), store.options), state);
  }
  for (const pid_t pid : others) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}
BENCHMARK(BM_WriteContendedFourProcesses)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
