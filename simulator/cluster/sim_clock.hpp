#pragma once
// Simulated wall-clock time: starts at the real time and runs `speed` times faster,
// or stands still while paused. Thread-safe.

#include <chrono>
#include <mutex>

#include "simulator/cluster/sim_time.hpp"

namespace tarvel::sim::cluster {

class SimClock {
 public:
  explicit SimClock(double speed);
  Millis now() const;
  double speed() const;
  bool paused() const;
  void set_speed(double speed);
  void set_paused(bool paused);

 private:
  // Re-anchors so a change of speed never makes time jump.
  void reanchor();
  Millis now_locked() const;

  mutable std::mutex mutex_;
  Millis anchor_sim_;
  std::chrono::steady_clock::time_point anchor_real_;
  double speed_;
  bool paused_ = false;
};

}  // namespace tarvel::sim::cluster
