#pragma once
// Query strings and paths as the server reads them; the decoding itself is the core's
// (src/core/url), shared with the desktop program.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/url/percent_encoding.hpp"

namespace tarvel::sim {

using url::percent_decode;

// Encodes everything but unreserved characters, for query values.
std::string percent_encode(std::string_view text);

// "a=1&b=x+y&a=2" → {a:1, a:2, b:"x y"}, in order; bytes that are not UTF-8 become U+FFFD.
std::multimap<std::string, std::string> parse_query(std::string_view query);

// "/a/b/" → {"a", "b", ""}; the leading "/" is dropped.
std::vector<std::string_view> split_path(std::string_view path);

}  // namespace tarvel::sim
