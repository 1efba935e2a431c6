// Cost of the session commands on a real file system: every write and logout flushes its
// file to disk, so these are dominated by the disk, not by JSON. Built with Google Benchmark
// where it is installed, self-timed elsewhere (the Windows build).

#ifdef TARVEL_SELF_TIMED_BENCH
#include "self_timed_benchmark.hpp"
#else
#include <benchmark/benchmark.h>
#endif

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/session/session_store.hpp"
#include "platform/process_info.hpp"
#include "support/subprocess.hpp"

namespace {

using namespace tarvel::session;
namespace fs = std::filesystem;

class Store {
 public:
  Store() {
    static std::atomic<int> stores = 0;
    dir_ = fs::temp_directory_path() /
           ("tarvel-session-bench-" + std::to_string(tarvel::platform::process_id()) + "-" +
            std::to_string(++stores));
    if (!fs::create_directory(dir_)) {
      std::abort();
    }
    options.runtime_dir = [dir = dir_] { return dir; };
    options.now_ms = [this] { return ++clock_; };
  }

  const fs::path& dir() const { return dir_; }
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

constexpr int kWritesEach = 10;

// One contending process's share; the number of writes that gave up as busy.
int write_batch(const SessionStoreOptions& options, int process) {
  int busy = 0;
  for (std::int64_t n = 1; n <= kWritesEach; ++n) {
    if (!write_session_credential(signed_in(n, "p" + std::to_string(process)), options)) {
      ++busy;
    }
  }
  return busy;
}

constexpr std::string_view kWriterFlag = "--contended-writer";

// Four processes each store kWritesEach sessions as fast as they can: this one and three
// copies of this program started with kWriterFlag. One iteration is the whole batch; the
// lock's 50 ms retry step, not the disk, sets the pace. Every write that still gives up after
// its 5 s budget is counted as "busy".
void BM_WriteContendedFourProcesses(benchmark::State& state) {
  constexpr int kProcesses = 4;
  Store store;
  const auto self = tarvel::platform::executable_path();
  if (!self) {
    state.SkipWithError("cannot tell where this program is");
    return;
  }
  int busy = 0;
  while (state.KeepRunning()) {
    std::vector<std::unique_ptr<tarvel::testing::Subprocess>> others;
    for (int p = 1; p < kProcesses; ++p) {
      others.push_back(std::make_unique<tarvel::testing::Subprocess>(std::vector<std::string>{
          self->string(), std::string(kWriterFlag), store.dir().string(), std::to_string(p)}));
    }
    busy += write_batch(store.options, 0);
    for (const auto& other : others) {
      const int status = other->wait().status;
      busy += status >= 0 && status <= kWritesEach ? status : kWritesEach;
    }
  }
  state.counters["writes/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kProcesses * kWritesEach,
                         benchmark::Counter::kIsRate);
  state.counters["busy"] = busy;
}
BENCHMARK(BM_WriteContendedFourProcesses)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && argv[1] == kWriterFlag) {
    SessionStoreOptions options;
    options.runtime_dir = [dir = fs::path(argv[2])] { return dir; };
    return write_batch(options, std::atoi(argv[3]));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
