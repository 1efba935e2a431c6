/*
 * Keeps one time per key, which each failure pushes one interval further and wait_ms compares with
 * the clock. Asking for the wait changes nothing; callers report failures and successes
 * themselves.
 */
#include "simulator/auth/login_throttle.hpp"

#include <algorithm>

namespace tarvel::sim {

LoginThrottle::LoginThrottle(Clock clock, ThrottleRule rule)
    : clock_(std::move(clock)), rule_(rule) {}

std::int64_t LoginThrottle::wait_ms(std::string_view key) {
  std::lock_guard lock(mutex_);
  auto it = clear_at_.find(key);
  if (it == clear_at_.end()) {
    return 0;
  }
  std::int64_t now = clock_();
  // Up to `burst` failures may be outstanding; the next attempt waits for one to be earned back.
  std::int64_t allowance = static_cast<std::int64_t>(rule_.burst - 1) * rule_.interval_ms;
  // With burst 5 and interval 60000, five failures at time 0 put clear_at_ at 300000; less the
  // allowance of 240000, the wait is 60000. After four failures it is 0.
  return std::max<std::int64_t>(0, it->second - now - allowance);
}

void LoginThrottle::record_failure(std::string_view key) {
  std::lock_guard lock(mutex_);
  std::int64_t now = clock_();
  if (clear_at_.size() >= kMaxKeys && !clear_at_.contains(key)) {
    std::erase_if(clear_at_, [now](const auto& entry) { return entry.second <= now; });
  }
  auto [it, added] = clear_at_.try_emplace(std::string(key), now);
  it->second = std::max(it->second, now) + rule_.interval_ms;
}

void LoginThrottle::forget(std::string_view key) {
  std::lock_guard lock(mutex_);
  if (auto it = clear_at_.find(key); it != clear_at_.end()) {
    clear_at_.erase(it);
  }
}

}  // namespace tarvel::sim
