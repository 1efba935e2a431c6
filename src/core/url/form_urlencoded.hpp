#pragma once
// application/x-www-form-urlencoded, the name=value&... form of URL queries.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::url {

// The name/value pairs in order, with "+" read as a space and percent-escapes decoded;
// bytes that do not form UTF-8 become U+FFFD. Empty pieces between "&" are skipped, and a
// piece without "=" has an empty value.
std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input);

}  // namespace tarvel::url
