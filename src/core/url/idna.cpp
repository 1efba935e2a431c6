#include "core/url/idna.hpp"

#if TARVEL_HAVE_LIBIDN2
#include <idn2.h>
#endif

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/url/percent_encoding.hpp"

namespace tarvel::url {
namespace {

// The full stops UTS #46 maps to "." (ideographic, full-width, half-width ideographic).
bool is_label_separator(char32_t c) {
  return c == '.' || c == 0x3002 || c == 0xFF0E || c == 0xFF61;
}

bool is_ascii(std::u32string_view text) {
  for (const char32_t c : text) {
    if (c > 0x7F) {
      return false;
    }
  }
  return true;
}

std::string ascii_lower(std::u32string_view label) {
  std::string out;
  out.reserve(label.size());
  for (const char32_t c : label) {
    const auto ch = static_cast<char>(c);
    out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
  }
  return out;
}

#if TARVEL_HAVE_LIBIDN2

// ß, ẞ, ς, ZWNJ and ZWJ: the only code points whose mapping differs between transitional
// and non-transitional processing.
bool has_deviation_character(std::u32string_view label) {
  for (const char32_t c : label) {
    if (c == 0xDF || c == 0x1E9E || c == 0x3C2 || c == 0x200C || c == 0x200D) {
      return true;
    }
  }
  return false;
}

struct IdnFree {
  void operator()(char* p) const { idn2_free(p); }
};

int idn2_ascii(const std::string& label, int flags, std::string& out) {
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(label.c_str(), &raw, flags);
  const std::unique_ptr<char, IdnFree> owned(raw);
  if (rc == IDN2_OK) {
    out = raw;
  }
  return rc;
}

// One label through libidn2. libidn2 adds the IDNA2008 code point checks on top of UTS #46
// in non-transitional mode, which refuses labels browsers accept ("☃" is valid in UTS #46,
// disallowed in IDNA2008). Transitional mode skips those checks and maps alike as long as
// the label holds no deviation character, so such labels take that second road.
std::expected<std::string, std::string> label_to_ascii(std::u32string_view label) {
  const std::string utf8 = to_utf8(label);
  std::string out;
  int rc = idn2_ascii(utf8, IDN2_NONTRANSITIONAL, out);
  if (rc == IDN2_DISALLOWED && !has_deviation_character(label)) {
    rc = idn2_ascii(utf8, IDN2_TRANSITIONAL, out);
  }
  if (rc != IDN2_OK) {
    return std::unexpected(std::string("invalid international domain name: ") +
                           idn2_strerror_name(rc));
  }
  return out;
}

#else

// The Windows cross build has no libidn2 yet: "xn--" labels pass as they are (lower-cased)
// and other international names are refused. Windows' own IdnToAscii is no substitute: under
// Wine it maps transitionally ("faß" becomes "fass", "ς" becomes "σ"), removes joiners instead
// of checking their context and lets "xn--" labels through that are not valid Punycode;
// Windows itself documents IDNA2008 code point rules, which refuse symbols such as "☃" that
// browsers accept. A wrong address is worse than a refused one.
std::expected<std::string, std::string> label_to_ascii(std::u32string_view label) {
  if (!is_ascii(label)) {
    return std::unexpected("international domain names are not available in this build");
  }
  return ascii_lower(label);
}

#endif

bool starts_with_ace_prefix(std::u32string_view label) {
  return label.size() >= 4 && (label[0] == 'x' || label[0] == 'X') &&
         (label[1] == 'n' || label[1] == 'N') && label[2] == '-' && label[3] == '-';
}

}  // namespace

std::expected<std::string, std::string> domain_to_ascii(std::u32string_view domain) {
  // libidn2 reads C strings: a NUL would cut the label short and hide what follows.
  if (domain.find(char32_t{0}) != std::u32string_view::npos) {
    return std::unexpected("forbidden character in host");
  }
  // Label by label, so that ASCII labels keep what the URL Standard allows them (leading or
  // trailing hyphens, "--" in third and fourth place, any length), which libidn2's
  // whole-domain checks would refuse.
  std::string out;
  std::size_t start = 0;
  while (true) {
    std::size_t end = start;
    while (end < domain.size() && !is_label_separator(domain[end])) {
      ++end;
    }
    const std::u32string_view label = domain.substr(start, end - start);
    if (is_ascii(label) && !starts_with_ace_prefix(label)) {
      out += ascii_lower(label);
    } else {
      auto ascii = label_to_ascii(label);
      if (!ascii) {
        return ascii;
      }
      out += *ascii;
    }
    if (end == domain.size()) {
      return out;
    }
    out.push_back('.');
    start = end + 1;
  }
}

}  // namespace tarvel::url
