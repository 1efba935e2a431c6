#include "platform/clock.hpp"

#include <windows.h>

namespace tarvel::platform {

std::int64_t system_time_ms() {
  FILETIME now{};
  ::GetSystemTimePreciseAsFileTime(&now);
  // 100-nanosecond ticks since 1601-01-01; the Unix epoch is 11644473600 s later.
  const auto ticks = (static_cast<std::int64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  constexpr std::int64_t kEpochTicks = 116'444'736'000'000'000;
  return ticks < kEpochTicks ? 0 : (ticks - kEpochTicks) / 10'000;
}

}  // namespace tarvel::platform
