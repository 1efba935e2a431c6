/*
 * Reads the realtime clock as whole milliseconds since the Unix epoch, giving 0 when that fails.
 */
#include "platform/clock.hpp"

#include <time.h>

namespace tarvel::platform {

std::int64_t system_time_ms() {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) {
    return 0;
  }
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

}  // namespace tarvel::platform
