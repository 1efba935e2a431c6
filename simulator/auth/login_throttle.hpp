#pragma once
// Slows password guessing down: each key (an account, a client address) may fail `burst`
// times in a row, then once every `interval_ms`; time without failures earns the attempts
// back at the same pace. Only failures count, so operators who sign in correctly are never
// held up by their own sign-ins.

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "simulator/http/clock.hpp"

namespace tarvel::sim {

struct ThrottleRule {
  int burst = 5;
  std::int64_t interval_ms = 60'000;
};

class LoginThrottle {
 public:
  LoginThrottle(Clock clock, ThrottleRule rule);

  // How long `key` must wait before its next attempt; 0 when it may try now.
  std::int64_t wait_ms(std::string_view key);
  void record_failure(std::string_view key);
  // A correct sign-in: the account starts afresh.
  void forget(std::string_view key);

  // Keys tracked at most; beyond it, those that have earned every attempt back go first.
  static constexpr std::size_t kMaxKeys = 100'000;

 private:
  Clock clock_;
  ThrottleRule rule_;
  std::mutex mutex_;
  // When the key has earned every attempt back (a "theoretical arrival time").
  std::map<std::string, std::int64_t, std::less<>> clear_at_;
};

}  // namespace tarvel::sim
