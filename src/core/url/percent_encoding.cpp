/*
 * Sorts code points into escape sets, writes them as UTF-8 or as %XX text, and turns both forms
 * back into bytes or code points. in_encode_set picks the test for a set, and
 * append_percent_encoded asks it before spelling out the bytes that append_utf8 makes. The strict
 * decoder only checks the escapes and then hands over to the lenient one. Apart from the strings
 * passed in, no state is kept, so calls can come in any order.
 */
#include "core/url/percent_encoding.hpp"

namespace tarvel::url {
namespace {

// Everything above '~' counts, so DEL and all non-ASCII code points belong to this set and to the
// sets built on it. A code point outside a set is therefore printable ASCII and fits in one char.
bool in_c0_control_set(char32_t c) {
  return c < 0x20 || c > 0x7E;
}

bool in_query_set(char32_t c) {
  return in_c0_control_set(c) || c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
}

bool in_path_set(char32_t c) {
  return in_query_set(c) || c == '?' || c == '^' || c == '`' || c == '{' || c == '}';
}

bool in_userinfo_set(char32_t c) {
  return in_path_set(c) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' ||
         (c >= '[' && c <= '^') || c == '|';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

bool is_continuation(unsigned char b) {
  return (b & 0xC0U) == 0x80U;
}

}  // namespace

// '%' is in none of the sets, so escapes already present in the input pass through and are not
// encoded twice.
bool in_encode_set(char32_t c, EncodeSet set) {
  switch (set) {
    case EncodeSet::c0_control:
      return in_c0_control_set(c);
    case EncodeSet::fragment:
      return in_c0_control_set(c) || c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
    case EncodeSet::query:
      return in_query_set(c);
    case EncodeSet::special_query:
      return in_query_set(c) || c == '\'';
    case EncodeSet::path:
      return in_path_set(c);
    case EncodeSet::userinfo:
      return in_userinfo_set(c);
  }
  return true;
}

// The lead byte carries the top bits and each later byte six more: U+20AC becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
  auto byte = [&](char32_t b) { out.push_back(static_cast<char>(b)); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6));
    byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18));
    byte(0x80 | ((c >> 12) & 0x3F));
    byte(0x80 | ((c >> 6) & 0x3F));
    byte(0x80 | (c & 0x3F));
  }
}

std::string to_utf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char32_t c : text) {
    append_utf8(out, c);
  }
  return out;
}

void append_percent_encoded(std::string& out, char32_t c, EncodeSet set) {
  if (!in_encode_set(c, set)) {
    out.push_back(static_cast<char>(c));
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string bytes;
  append_utf8(bytes, c);
  for (const char b : bytes) {
    // Where char is signed, bytes from 0x80 up are negative and would index before the start of
    // kHex.
    const auto u = static_cast<unsigned char>(b);
    out.push_back('%');
    out.push_back(kHex[u >> 4U]);
    out.push_back(kHex[u & 0x0FU]);
  }
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end is copied as it is.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> percent_decode_strict(std::string_view text) {
  for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
    // Fails at the first bad escape: in "100%" the sign at index 3 has no digits after it.
    if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0) {
      return std::nullopt;
    }
  }
  return percent_decode(text);
}

std::u32string decode_utf8(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  while (i < n) {
    const unsigned char lead = at(i);
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    std::size_t need = 0;
    char32_t value = 0;
    // The bounds of the first continuation byte rule out overlong forms, surrogates and
    // values past U+10FFFF.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    // 0xC0 and 0xC1 could only start overlong forms of ASCII, and leads above 0xF4 would pass
    // U+10FFFF, so they fall to the last branch together with stray continuation bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      value = lead & 0x1FU;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      value = lead & 0x0FU;
      low = lead == 0xE0 ? 0xA0 : 0x80;
      high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      value = lead & 0x07U;
      low = lead == 0xF0 ? 0x90 : 0x80;
      high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
      out.push_back(U'\uFFFD');
      ++i;
      continue;
    }
    std::size_t k = i + 1;
    bool ok = true;
    for (std::size_t seen = 0; seen < need; ++seen, ++k) {
      const bool first = seen == 0;
      if (k >= n || !is_continuation(at(k)) || (first && (at(k) < low || at(k) > high))) {
        ok = false;
        break;
      }
      value = (value << 6U) | (at(k) & 0x3FU);
    }
    // An ill-formed sequence becomes one U+FFFD; the byte that broke it starts afresh.
    out.push_back(ok ? value : U'\uFFFD');
    // k is at least i + 1, so the loop moves on even after a failure: E2 82 41 gives U+FFFD and
    // then 'A'.
    i = k;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  // Decoding replaces every ill-formed sequence, and U+FFFD's own bytes are well formed,
  // so only valid input survives the round trip unchanged.
  return to_utf8(decode_utf8(bytes)) == bytes;
}

}  // namespace tarvel::url
