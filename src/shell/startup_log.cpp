#include "startup_log.hpp"

#include <cstdio>
#include <string>

namespace tarvel::shell {

void StartupLog::note(std::string_view step) const {
  if (!enabled_) {
    return;
  }
  const auto elapsed =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started_);
  // One write per line, so lines from other threads never interleave within it.
  std::fprintf(stderr, "[startup +%.1fms] %.*s\n", elapsed.count(), static_cast<int>(step.size()),
               step.data());
}

}  // namespace tarvel::shell
