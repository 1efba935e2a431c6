/*
 * Converts between milliseconds since the epoch and ISO 8601 UTC text. Writing splits a time into
 * whole seconds, which gmtime_r breaks into calendar fields, and a millisecond remainder. Reading
 * checks digit groups and separators by position and gives no value on a mismatch.
 */
#include "simulator/cluster/sim_time.hpp"

#include <charconv>
#include <ctime>

namespace tarvel::sim::cluster {
namespace {

std::tm utc_parts(Millis at) {
  // floor_to rounds towards minus infinity, so -1 ms falls in second -1 and iso_time writes it as
  // 23:59:59.999 on the last day of 1969.
  const std::time_t seconds = static_cast<std::time_t>(floor_to(at, kSecond) / kSecond);
  std::tm parts{};
  // gmtime_r only fails for years that do not fit std::tm; simulated times never get there.
  if (gmtime_r(&seconds, &parts) == nullptr) {
    return std::tm{};
  }
  return parts;
}

bool read_int(std::string_view text, std::size_t pos, std::size_t len, int& out) {
  if (pos + len > text.size())
    return false;
  const char* first = text.data() + pos;
  const auto result = std::from_chars(first, first + len, out);
  // The whole group must be consumed: "3x" stops after one character and is refused.
  return result.ec == std::errc{} && result.ptr == first + len;
}

// `value` as exactly `width` decimal digits (the lowest ones).
char* put_digits(char* out, int value, int width) {
  // Fills from the right, so short values get leading zeros: 7 with width 2 becomes "07".
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return out + width;
}

}  // namespace

// Written digit by digit: long lists carry thousands of times, and formatted printing cost
// several times as much.
std::string iso_time(Millis at) {
  const std::tm parts = utc_parts(at);
  std::string text(24, ' ');
  char* out = text.data();
  out = put_digits(out, parts.tm_year + 1900, 4);
  *out++ = '-';
  out = put_digits(out, parts.tm_mon + 1, 2);
  *out++ = '-';
  out = put_digits(out, parts.tm_mday, 2);
  *out++ = 'T';
  out = put_digits(out, parts.tm_hour, 2);
  *out++ = ':';
  out = put_digits(out, parts.tm_min, 2);
  *out++ = ':';
  out = put_digits(out, parts.tm_sec, 2);
  *out++ = '.';
  out = put_digits(out, static_cast<int>(at - floor_to(at, kSecond)), 3);
  *out = 'Z';
  return text;
}

std::string iso_date(Millis at) {
  return iso_time(at).substr(0, 10);
}

std::optional<Millis> parse_time(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  if (text.find('-') == std::string_view::npos) {
    Millis value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc{} || result.ptr != text.data() + text.size())
      return std::nullopt;
    return value;
  }
  std::tm parts{};
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  // The length check comes before text[4], which keeps every fixed index up to 18 inside the text.
  if (!read_int(text, 0, 4, year) || text.size() < 19 || text[4] != '-' ||
      !read_int(text, 5, 2, month) || text[7] != '-' || !read_int(text, 8, 2, day) ||
      text[10] != 'T' || !read_int(text, 11, 2, hour) || text[13] != ':' ||
      !read_int(text, 14, 2, minute) || text[16] != ':' || !read_int(text, 17, 2, second)) {
    return std::nullopt;
  }
  std::size_t pos = 19;
  int millis = 0;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // The first three digits count as 100, 10 and 1, so ".25" gives 200 + 50 = 250. After that
    // scale is 0, and further digits are accepted but add nothing.
    int scale = 100;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      millis += (text[pos] - '0') * scale;
      scale /= 10;
      ++pos;
    }
  }
  // Exactly one character, the Z, may remain; the length test also keeps text[pos] in range.
  if (pos + 1 != text.size() || text[pos] != 'Z')
    return std::nullopt;
  parts.tm_year = year - 1900;
  parts.tm_mon = month - 1;
  parts.tm_mday = day;
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  // timegm takes the fields as UTC, where mktime would apply the process's time zone.
  return static_cast<Millis>(timegm(&parts)) * kSecond + millis;
}

}  // namespace tarvel::sim::cluster
