#pragma once

#include <chrono>
#include <string_view>

// Timestamped start-up steps on standard error, for finding what delays the first paint.
// Off unless asked for (`--debug-log` or TARVEL_DEBUG_LOG=1).
namespace tarvel::shell {

class StartupLog {
 public:
  StartupLog() = default;
  StartupLog(std::chrono::steady_clock::time_point started, bool enabled)
      : enabled_(enabled), started_(started) {}

  bool enabled() const { return enabled_; }
  // One line: "[startup +<ms since `started`>ms] <step>".
  void note(std::string_view step) const;

 private:
  bool enabled_ = false;
  std::chrono::steady_clock::time_point started_;
};

}  // namespace tarvel::shell
