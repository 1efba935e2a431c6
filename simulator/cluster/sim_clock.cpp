/*
 * Derives simulated time from two anchors, as anchor_sim_ plus the steady-clock time since
 * anchor_real_ multiplied by speed_, with one mutex guarding the state and each setter
 * re-anchoring before it changes the rate or the pause.
 */
#include "simulator/cluster/sim_clock.hpp"

namespace tarvel::sim::cluster {

SimClock::SimClock(double speed)
    : anchor_sim_(std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count()),
      anchor_real_(std::chrono::steady_clock::now()),
      speed_(speed) {}

Millis SimClock::now_locked() const {
  if (paused_)
    return anchor_sim_;
  const auto real =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - anchor_real_)
          .count();
  // At speed 60, 500 real milliseconds add 30,000 simulated ones.
  return anchor_sim_ + static_cast<Millis>(real * speed_);
}

Millis SimClock::now() const {
  const std::lock_guard lock(mutex_);
  return now_locked();
}

double SimClock::speed() const {
  const std::lock_guard lock(mutex_);
  return speed_;
}

bool SimClock::paused() const {
  const std::lock_guard lock(mutex_);
  return paused_;
}

void SimClock::reanchor() {
  // Must run before speed_ or paused_ changes, since now_locked has to apply the old values to the
  // time already elapsed. While paused, only the real anchor moves, so the pause itself adds no
  // time.
  anchor_sim_ = now_locked();
  anchor_real_ = std::chrono::steady_clock::now();
}

void SimClock::set_speed(double speed) {
  const std::lock_guard lock(mutex_);
  reanchor();
  speed_ = speed;
}

void SimClock::set_paused(bool paused) {
  const std::lock_guard lock(mutex_);
  reanchor();
  paused_ = paused;
}

}  // namespace tarvel::sim::cluster
