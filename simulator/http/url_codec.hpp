#pragma once
// Percent-decoding and application/x-www-form-urlencoded query strings.

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::sim {

// Decodes %XX escapes (and "+" as a space when `plus_is_space`). A malformed escape
// is kept as it stands.
std::string percent_decode(std::string_view text, bool plus_is_space = false);

// Encodes everything but unreserved characters, for query values.
std::string percent_encode(std::string_view text);

// "a=1&b=x+y&a=2" → {a:1, a:2, b:"x y"}, in order.
std::multimap<std::string, std::string> parse_query(std::string_view query);

// "/a/b/" → {"a", "b", ""}; the leading "/" is dropped.
std::vector<std::string_view> split_path(std::string_view path);

}  // namespace tarvel::sim
