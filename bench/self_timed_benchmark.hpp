/*
 * Runs the functions that BENCHMARK registers and prints one line of timing for each. The macro
 * creates a static pointer whose initialiser calls add(), so the shared registry is filled before
 * main starts. RunSpecifiedBenchmarks then gives each body a fresh State for every round, and the
 * body's KeepRunning loop drives both the iteration count and the stopwatch. Initialize has to
 * come before RunSpecifiedBenchmarks, because it changes the shared minimum time that decides when
 * a round is long enough.
 */
#pragma once
// The part of Google Benchmark's interface that bench/session_bench.cpp uses, timed by hand,
// for builds without the library (there is none for mingw-w64). Each benchmark runs with a
// growing iteration count until one run lasts --benchmark_min_time seconds (default 1), then
// prints its wall time per iteration and its counters, rates taken over wall time.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace benchmark {

enum TimeUnit { kNanosecond, kMicrosecond, kMillisecond };

struct Counter {
  enum Flags { kDefaults = 0, kIsRate = 1 };
  Counter(double v = 0, Flags f = kDefaults) : value(v), flags(f) {}  // NOLINT: as the library
  double value;
  Flags flags;
};

class State {
 public:
  explicit State(std::int64_t max_iterations) : max_(max_iterations) {}

  // Starts the clock on the first call and stops it on the call that returns false, so set-up
  // before the loop and work after it stay out of the measurement. An error set by SkipWithError
  // ends the loop at the next call.
  bool KeepRunning() {
    if (done_ == 0 && !running_) {
      Resume();
    }
    if (done_ < max_ && error_.empty()) {
      ++done_;
      return true;
    }
    Pause();
    return false;
  }
  void PauseTiming() { Pause(); }
  void ResumeTiming() { Resume(); }
  void SkipWithError(const char* message) { error_ = message; }
  std::int64_t iterations() const { return done_; }

  std::map<std::string, Counter> counters;

  double seconds() const { return std::chrono::duration<double>(elapsed_).count(); }
  const std::string& error() const { return error_; }

 private:
  using Clock = std::chrono::steady_clock;
  // Pausing twice adds nothing, because elapsed_ grows only while running_ is set. KeepRunning can
  // therefore call this even after the body has paused by itself.
  void Pause() {
    if (running_) {
      elapsed_ += Clock::now() - started_;
      running_ = false;
    }
  }
  void Resume() {
    if (!running_) {
      started_ = Clock::now();
      running_ = true;
    }
  }

  std::int64_t max_;
  std::int64_t done_ = 0;
  bool running_ = false;
  Clock::time_point started_;
  Clock::duration elapsed_{};
  std::string error_;
};

namespace internal {

struct Benchmark {
  std::string name;
  // add() fills this struct by position, so name and body must remain the first two members.
  void (*body)(State&);
  TimeUnit unit = kNanosecond;

  Benchmark* Unit(TimeUnit u) {
    unit = u;
    return this;
  }
  // Wall time is the only time measured here.
  Benchmark* UseRealTime() { return this; }
};

inline std::vector<Benchmark*>& registry() {
  static std::vector<Benchmark*> all;
  return all;
}

inline Benchmark* add(const char* name, void (*body)(State&)) {
  registry().push_back(new Benchmark{name, body});  // lives as long as the program
  return registry().back();
}

inline double& min_time() {
  static double seconds = 1.0;
  return seconds;
}

inline void report(const Benchmark& b, const State& s) {
  // Errors are handled before the average: a body that gave up early may have done no iterations,
  // and the division below needs a count above zero.
  if (!s.error().empty()) {
    std::printf("%-40s ERROR: %s\n", b.name.c_str(), s.error().c_str());
    return;
  }
  // Both tables are indexed by TimeUnit and must keep its order.
  static constexpr const char* kUnits[] = {"ns", "us", "ms"};
  static constexpr double kScale[] = {1e9, 1e6, 1e3};
  const double per_iteration = s.seconds() / static_cast<double>(s.iterations());
  std::printf("%-40s %12.3f %s %10lld", b.name.c_str(), per_iteration * kScale[b.unit],
              kUnits[b.unit], static_cast<long long>(s.iterations()));
  for (const auto& [name, counter] : s.counters) {
    // A rate of 40 counted over 2 s prints as 20/s; a plain counter prints unchanged.
    const double value =
        counter.flags == Counter::kIsRate ? counter.value / s.seconds() : counter.value;
    std::printf(" %s=%.4g%s", name.c_str(), value, counter.flags == Counter::kIsRate ? "/s" : "");
  }
  std::printf("\n");
  std::fflush(stdout);
}

}  // namespace internal

template <typename T>
inline void DoNotOptimize(T const& value) {
  // The empty assembly claims to read the value and touch memory, so the optimiser can't drop the
  // work that produced it.
  asm volatile("" : : "r,m"(value) : "memory");
}

inline void Initialize(int* argc, char** argv) {
  constexpr std::string_view kMinTime = "--benchmark_min_time=";
  for (int i = 1; i < *argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with(kMinTime)) {
      // Text that holds no number gives 0, which ends each benchmark after its first round.
      internal::min_time() = std::strtod(argv[i] + kMinTime.size(), nullptr);
    }
  }
}

inline void RunSpecifiedBenchmarks() {
  std::printf("%-40s %15s %10s\n", "Benchmark (self-timed)", "Wall time", "Iterations");
  for (const auto* b : internal::registry()) {
    for (std::int64_t n = 1;;) {
      State state(n);
      b->body(state);
      const double seconds = state.seconds();
      if (!state.error().empty() || seconds >= internal::min_time() || n >= 1'000'000'000) {
        internal::report(*b, state);
        break;
      }
      // Aim 40 % past the minimum, growing at most tenfold per round, as the library does.
      const double per_iteration = seconds / static_cast<double>(n);
      const auto wanted =
          per_iteration > 0 ? static_cast<std::int64_t>(internal::min_time() * 1.4 / per_iteration)
                            : n * 10;
      // If 1000 iterations took 0.5 s and the minimum is 1 s, wanted is about 2800, below the cap
      // of 10000, so 2800 run next. The n + 1 makes every round longer than the last, even when
      // wanted comes out smaller.
      n = std::max(n + 1, std::min(wanted, n * 10));
    }
  }
}

inline void Shutdown() {}

}  // namespace benchmark

// The second macro level lets __LINE__ expand to its number before ## joins it, which gives each
// BENCHMARK line its own variable name.
#define TARVEL_BENCHMARK_CONCAT2(a, b) a##b
#define TARVEL_BENCHMARK_CONCAT(a, b) TARVEL_BENCHMARK_CONCAT2(a, b)
#define BENCHMARK(fn)                                                                \
  [[maybe_unused]] static ::benchmark::internal::Benchmark* TARVEL_BENCHMARK_CONCAT( \
      tarvel_benchmark_, __LINE__) = ::benchmark::internal::add(#fn, fn)
