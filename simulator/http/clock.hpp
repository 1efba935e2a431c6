#pragma once
// Wall-clock time as the services see it; tests pass their own.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tarvel::sim {

// Milliseconds since 1970-01-01 UTC.
using Clock = std::function<std::int64_t()>;

inline Clock system_clock() {
  return [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
}

// "2026-12-13T14:46:09.123Z"
std::string iso8601_utc(std::int64_t epoch_ms);

}  // namespace tarvel::sim
