#pragma once
// Recognising what reaches the program from outside: SSO result links of the app's URL scheme,
// one-time launcher tickets, and links that open a view of the console.

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::deeplink {

inline constexpr std::string_view kAppScheme = "tarvel-buyer-cluster";

// True for exactly 40 characters, each 0-9, a-f or A-F.
bool is_handoff_ticket(std::string_view text);

// True when `text` parses as a URL of the app's own scheme.
bool is_app_scheme_link(std::string_view text);

// For tarvel-buyer-cluster://sso/result?<query>: the query as the URL parser serialises it
// (possibly empty). Nothing for any other text, including the link without "?".
std::optional<std::string> parse_sso_result_link(std::string_view text);

// For tarvel-buyer-cluster://open?path=<path>: the console path to open, decoded from the
// first "path" parameter; "/" when that is missing or not an in-app path. Nothing for any
// other text.
std::optional<std::string> parse_open_path_link(std::string_view text);

// A ticket from, in this order: the first "ticket" query parameter of a URL that holds a
// valid ticket, "--handoff=<ticket>", or a bare ticket. Letter case is kept.
std::optional<std::string> parse_handoff_ticket(std::string_view text);

}  // namespace tarvel::deeplink
