#pragma once
// Checks every request passes before anything reads it: well-formed UTF-8 wherever text is
// expected, and JSON bodies only when declared as JSON and only as deep as a person writes.
// A plain-text POST is what any web page may send cross-origin without asking first, so a
// body that does not say it is JSON is refused, never guessed at.

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

// Deepest nesting of arrays and objects a request body may have.
inline constexpr std::size_t kMaxJsonNesting = 64;

// Well-formed UTF-8: no stray continuation bytes, overlong forms, surrogates or values
// above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// "application/json" or "application/<anything>+json", in any letter case, parameters
// (such as charset) allowed.
bool is_json_content_type(std::string_view content_type);

// Whether arrays and objects in `text` nest deeper than `limit` (brackets inside strings
// do not count). Cheap enough to run before parsing, and never recursive.
bool json_nesting_exceeds(std::string_view text, std::size_t limit);

// The request body as JSON: null when empty; 415 unless declared JSON; 400 when nested too
// deep, not UTF-8 or not valid JSON (duplicate keys and trailing content included).
ServiceResult<nlohmann::json> parse_json_body(std::string_view content_type, std::string_view body);

}  // namespace tarvel::sim
