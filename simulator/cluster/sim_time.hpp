#pragma once
// Simulated wall-clock time: milliseconds since 1970-01-01 UTC, written as ISO 8601.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvel::sim::cluster {

using Millis = std::int64_t;

constexpr Millis kSecond = 1000;
constexpr Millis kMinute = 60 * kSecond;
constexpr Millis kHour = 60 * kMinute;
constexpr Millis kDay = 24 * kHour;

// "2026-03-01T08:15:30.250Z"
std::string iso_time(Millis at);
// "2026-03-01"
std::string iso_date(Millis at);
// Accepts an ISO 8601 UTC time ("...Z", fraction optional) or a plain number of milliseconds.
std::optional<Millis> parse_time(std::string_view text);

inline Millis floor_to(Millis at, Millis unit) {
  return at >= 0 ? at - at % unit : at - (unit + at % unit) % unit;
}

}  // namespace tarvel::sim::cluster
