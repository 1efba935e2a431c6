/*
 * Formats a millisecond timestamp as UTC text, keeping the milliseconds apart from the calendar
 * fields: 1500 gives 1970-01-01T00:00:01.500Z.
 */
#include "simulator/http/clock.hpp"

#include <array>
#include <cstdio>
#include <ctime>

namespace tarvel::sim {

std::string iso8601_utc(std::int64_t epoch_ms) {
  std::time_t seconds = static_cast<std::time_t>(epoch_ms / 1000);
  std::tm parts{};
  // Fails when the year doesn't fit its field, and the caller then gets an empty string.
  if (gmtime_r(&seconds, &parts) == nullptr) {
    return "";
  }
  std::array<char, 64> text{};  // room for any int the compiler can imagine
  int written = std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ",
                              parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                              parts.tm_min, parts.tm_sec, static_cast<int>(epoch_ms % 1000));
  return written < 0 ? std::string() : std::string(text.data());
}

}  // namespace tarvel::sim
