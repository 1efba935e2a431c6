#pragma once
// Percent-encoding and the UTF-8 conversions that URL parsing is built on.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::url {

// The code point sets the URL parser encodes with; each builds on C0 control, and path
// and userinfo grow out of query.
enum class EncodeSet {
  c0_control,
  fragment,
  query,
  special_query,
  path,
  userinfo,
};

bool in_encode_set(char32_t c, EncodeSet set);

// Appends `c` as UTF-8, each byte written as "%XX" (upper-case hex) when `c` is in `set`.
void append_percent_encoded(std::string& out, char32_t c, EncodeSet set);

// Replaces every "%XX" (two hex digits) by its byte; other bytes, a lone "%" included,
// pass through.
std::string percent_decode(std::string_view text);

// The same, but refuses (nullopt) text where a "%" is not followed by two hex digits.
std::optional<std::string> percent_decode_strict(std::string_view text);

void append_utf8(std::string& out, char32_t c);
std::string to_utf8(std::u32string_view text);

// Decodes UTF-8, replacing each ill-formed sequence by U+FFFD (as browsers do). A leading
// byte-order mark is kept as U+FEFF.
std::u32string decode_utf8(std::string_view bytes);

// True when `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace tarvel::url
