#pragma once
// Wall-clock time as the shared files record it.

#include <cstdint>

namespace tarvel::platform {

// Milliseconds since 1970-01-01 UTC; 0 when the clock reads earlier.
std::int64_t system_time_ms();

}  // namespace tarvel::platform
