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
  while (state.KeepRunning()) {
    benchmark::DoNotOptimize(read_session_credential(store.options));
  }
}
BENCHMARK(BM_Read);

void BM_WriteUnguarded(benchmark::State& state) {
  Store store;
  std::int64_t n = 0;
  while (state.KeepRunning()) {
    check(write_session_credential(signed_in(++n), store.options), state);
  }
}
BENCHMARK(BM_WriteUnguarded)->Unit(benchmark::kMicrosecond);

void BM_WriteGuarded(benchmark::State& state) {
  Store store;
  std::int64_t n = 1;
  check(write_session_credential(signed_in(n), store.options), state);
  while (state.KeepRunning()) {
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
  while (state.KeepRunning()) {
    state.PauseTiming();
    check(write_session_credential(signed_in(++n), store.options), state);
    state.ResumeTiming();
    check(clear_session_credential(store.options), state);
  }
}
BENCHMARK(BM_ClearSignedIn)->Unit(benchmark::kMicrosecond);

// Four processes each store kWritesEach sessions as fast as they can. One iteration is the
// whole batch; the lock's 50 ms retry step, not the disk, sets the pace. Every write that
// still gives up after its 5 s budget is counted as "busy".
void BM_WriteContendedFourProcesses(benchmark::State& state) {
  constexpr int kProcesses = 4;
  constexpr int kWritesEach = 10;
  Store store;
  auto write_batch = [&store](int process) {
    int busy = 0;
    for (std::int64_t n = 1; n <= kWritesEach; ++n) {
      if (!write_session_credential(signed_in(n, "p" + std::to_string(process)), store.options)) {
        ++busy;
      }
    }
    return busy;
  };
  int busy = 0;
  while (state.KeepRunning()) {
    std::vector<pid_t> others;
    for (int p = 1; p < kProcesses; ++p) {
      const pid_t pid = ::fork();
      if (pid == 0) {
        ::_exit(write_batch(p));
      }
      if (pid < 0) {
        state.SkipWithError("fork failed");
        break;
      }
      others.push_back(pid);
    }
    busy += write_batch(0);
    for (const pid_t pid : others) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      busy += WIFEXITED(status) ? WEXITSTATUS(status) : kWritesEach;
    }
  }
  state.counters["writes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kProcesses * kWritesEach,
                         benchmark::Counter::kIsRate);
  state.counters["busy"] = busy;
}
BENCHMARK(BM_WriteContendedFourProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
