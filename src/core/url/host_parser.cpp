/*
 * Turns the host of a URL into its serialised form or an error text. A leading "[" selects the
 * IPv6 parser; opaque hosts are only checked and percent-encoded; what remains is decoded, mapped
 * to ASCII and checked for forbidden characters. If the last label of that ASCII form is numeric,
 * the host must parse as IPv4, and a failure there is final. Addresses of both kinds pass through
 * a numeric form and are written back from it, so different spellings of one address come out
 * equal.
 */
#include "core/url/host_parser.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/url/ascii.hpp"
#include "core/url/idna.hpp"
#include "core/url/percent_encoding.hpp"

namespace tarvel::url {
namespace {

bool is_forbidden_host_code_point(char32_t c) {
  switch (c) {
    case 0x00:
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case '/':
    case ':':
    case '<':
    case '>':
    case '?':
    case '@':
    case '[':
    case '\\':
    case ']':
    case '^':
    case '|':
      return true;
    default:
      return false;
  }
}

bool is_forbidden_domain_code_point(char32_t c) {
  // A "%" seen here has survived decoding: "a%25b" arrives as "a%b" and is refused. Opaque hosts
  // use the smaller set above and may contain it.
  return is_forbidden_host_code_point(c) || c <= 0x1F || c == '%' || c == 0x7F;
}

// Returns -1 for anything but a hex digit. Decimal and octal callers compare the result with their
// radix.
int hex_digit_value(char32_t c) {
  if (is_ascii_digit(c)) {
    return static_cast<int>(c - '0');
  }
  if (c >= 'a' && c <= 'f') {
    return static_cast<int>(c - 'a') + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return static_cast<int>(c - 'A') + 10;
  }
  return -1;
}

// The result holds at least one part, since an empty text gives one empty part; callers rely on
// that when they call back() unchecked.
std::vector<std::string_view> split_on_dots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    parts.push_back(text.substr(start, dot == std::string_view::npos ? dot : dot - start));
    if (dot == std::string_view::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

// Values above 2^32 only matter as "too big", so the sum stops growing past that.
constexpr std::uint64_t kIpv4Overflow = std::uint64_t{1} << 40U;

// One dotted part: decimal, octal with a leading "0" or hex with "0x". Nothing when the
// part is not a number in its radix.
std::optional<std::uint64_t> parse_ipv4_number(std::string_view input) {
  if (input.empty()) {
    return std::nullopt;
  }
  unsigned radix = 10;
  if (input.size() >= 2 && (input.starts_with("0x") || input.starts_with("0X"))) {
    input.remove_prefix(2);
    radix = 16;
  } else if (input.size() >= 2 && input.front() == '0') {
    input.remove_prefix(1);
    radix = 8;
  }
  // A bare "0x" has no digits left here and counts as 0. A lone "0" stays decimal, and "09" fails
  // because 9 is not below radix 8.
  std::uint64_t value = 0;
  for (const char c : input) {
    const int digit = hex_digit_value(static_cast<unsigned char>(c));
    if (digit < 0 || static_cast<unsigned>(digit) >= radix) {
      return std::nullopt;
    }
    value = value * radix + static_cast<unsigned>(digit);
    // With this cap the next step reaches at most 2^40 * 16 + 15, so a part of any length cannot
    // wrap around 64 bits into a small value.
    if (value > kIpv4Overflow) {
      value = kIpv4Overflow;
    }
  }
  return value;
}

// A domain whose last label is a number is an IPv4 address (or invalid), never a name.
bool ends_in_a_number(std::string_view domain) {
  std::vector<std::string_view> parts = split_on_dots(domain);
  if (parts.back().empty()) {
    if (parts.size() == 1) {
      return false;
    }
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
    return true;
  }
  return parse_ipv4_number(last).has_value();
}

std::expected<std::string, std::string> parse_opaque_host(std::u32string_view input) {
  std::string out;
  for (const char32_t c : input) {
    if (is_forbidden_host_code_point(c)) {
      return std::unexpected("forbidden character in host");
    }
    append_percent_encoded(out, c, EncodeSet::c0_control);
  }
  return out;
}

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input) {
  std::vector<std::string_view> parts = split_on_dots(input);
  if (parts.back().empty() && parts.size() > 1) {
    parts.pop_back();
  }
  if (parts.size() > 4) {
    return std::unexpected("IPv4 address with too many parts");
  }
  std::vector<std::uint64_t> numbers;
  for (const std::string_view part : parts) {
    const auto n = parse_ipv4_number(part);
    if (!n) {
      return std::unexpected("invalid IPv4 address");
    }
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) {
      return std::unexpected("IPv4 address part out of range");
    }
  }
  // The last part fills all bytes the earlier parts left over.
  const std::uint64_t limit = std::uint64_t{1} << (8U * (5 - numbers.size()));
  // One to four parts give limits from 2^32 down to 2^8. "127.1" has two parts, so its last may go
  // up to 2^24 - 1, and the sum 1 + (127 << 24) is 127.0.0.1.
  if (numbers.back() >= limit) {
    return std::unexpected("IPv4 address out of range");
  }
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    address += numbers[i] << (8U * (3 - i));
  }
  return static_cast<std::uint32_t>(address);
}

std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::u32string_view input) {
  std::array<std::uint16_t, 8> address{};
  const auto invalid = std::unexpected(std::string("invalid IPv6 address"));
  std::size_t piece = 0;
  std::optional<std::size_t> compress;
  std::size_t p = 0;
  const std::size_t n = input.size();
  // Past the end this yields a value that is no code point, so the lookahead below needs no bounds
  // checks and matches no character.
  auto at = [&](std::size_t k) { return k < n ? input[k] : char32_t{0xFFFFFFFF}; };

  if (at(p) == ':') {
    if (at(p + 1) != ':') {
      return invalid;
    }
    p += 2;
    // The "::" itself takes up one zero piece, and compress holds the index after it, where the
    // pieces to be moved right at the end begin.
    compress = ++piece;
  }
  while (p < n) {
    // This also keeps every write to address[piece] within the array.
    if (piece == 8) {
      return invalid;
    }
    if (at(p) == ':') {
      if (compress) {
        return invalid;
      }
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    // Four hex digits fit 16 bits. A fifth stops at the separator check below and is refused.
    while (length < 4 && hex_digit_value(at(p)) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hex_digit_value(at(p)));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      // An IPv4 address in the last 32 bits.
      if (length == 0 || piece > 6) {
        return invalid;
      }
      // The digits just read as hex are the first decimal number, so go back and read them again.
      p -= length;
      int numbers_seen = 0;
      while (p < n) {
        if (numbers_seen > 0) {
          if (at(p) != '.' || numbers_seen >= 4) {
            return invalid;
          }
          ++p;
        }
        if (!is_ascii_digit(at(p))) {
          return invalid;
        }
        std::optional<unsigned> v4;
        while (is_ascii_digit(at(p))) {
          const unsigned digit = at(p) - '0';
          if (!v4) {
            v4 = digit;
          } else if (*v4 == 0) {
            return invalid;
          } else {
            v4 = *v4 * 10 + digit;
          }
          if (*v4 > 255) {
            return invalid;
          }
          ++p;
        }
        // Two decimal numbers share one piece: 192 and 168 give 192 * 256 + 168 = 0xC0A8. The
        // index moves on only after the second and the fourth.
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100U + *v4);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) {
          ++piece;
        }
      }
      if (numbers_seen != 4) {
        return invalid;
      }
      break;
    }
    if (at(p) == ':') {
      ++p;
      // A single colon at the end is refused. In "1::" the second colon is still ahead at this
      // point and is handled at the top of the loop.
      if (p >= n) {
        return invalid;
      }
    } else if (p < n) {
      return invalid;
    }
    address[piece++] = static_cast<std::uint16_t>(value);
  }
  if (compress) {
    // Moves the pieces after "::" to the end, last one first, swapping them with zeros. For "1::2"
    // piece is 3 and compress is 2, so one swap takes the 2 from index 2 to index 7.
    std::size_t swaps = piece - *compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[*compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return invalid;
  }
  return address;
}

std::string serialize_ipv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> static_cast<unsigned>(shift)) & 0xFFU);
    if (shift > 0) {
      out.push_back('.');
    }
  }
  return out;
}

std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address) {
  // The first longest run of two or more zero pieces becomes "::".
  std::optional<std::size_t> compress;
  std::size_t best = 1;
  for (std::size_t i = 0; i < 8;) {
    std::size_t run = 0;
    while (i + run < 8 && address[i + run] == 0) {
      ++run;
    }
    // Strictly greater keeps the earlier of two equal runs, and best starting at 1 leaves a lone
    // zero uncompressed.
    if (run > best) {
      best = run;
      compress = i;
    }
    i += run == 0 ? 1 : run;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  bool ignore_zero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignore_zero && address[i] == 0) {
      continue;
    }
    // From the first non-zero piece on, later zeros are written out as "0" again.
    ignore_zero = false;
    if (compress == i) {
      // Past index 0 the previous piece has already written its colon, so one more completes the
      // "::".
      out += i == 0 ? "::" : ":";
      ignore_zero = true;
      continue;
    }
    std::string hex;
    unsigned v = address[i];
    // The body must run once even for zero, which would otherwise give no digit.
    do {
      hex.insert(hex.begin(), kHex[v & 0xFU]);
      v >>= 4U;
    } while (v != 0);
    out += hex;
    if (i != 7) {
      out.push_back(':');
    }
  }
  return out;
}

}  // namespace

std::expected<std::string, std::string> parse_host(std::u32string_view input, bool is_opaque) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') {
      return std::unexpected("unclosed IPv6 address");
    }
    auto v6 = parse_ipv6(input.substr(1, input.size() - 2));
    if (!v6) {
      return std::unexpected(v6.error());
    }
    return "[" + serialize_ipv6(*v6) + "]";
  }
  if (is_opaque) {
    return parse_opaque_host(input);
  }
  // Decoding comes before the mapping so that escaped and literal letters give the same name, and
  // before the check below so that an escaped "/" ("%2F") is still refused.
  auto ascii = domain_to_ascii(decode_utf8(percent_decode(to_utf8(input))));
  if (!ascii) {
    return ascii;
  }
  if (ascii->empty()) {
    return std::unexpected("empty host");
  }
  for (const char c : *ascii) {
    if (is_forbidden_domain_code_point(static_cast<unsigned char>(c))) {
      return std::unexpected("forbidden character in host");
    }
  }
  if (ends_in_a_number(*ascii)) {
    auto v4 = parse_ipv4(*ascii);
    if (!v4) {
      return std::unexpected(v4.error());
    }
    return serialize_ipv4(*v4);
  }
  return ascii;
}

}  // namespace tarvel::url
