/*
 * Recognises links and tickets by parsing the text as a URL and comparing its parts, with plain
 * text forms as the fallback for tickets. Each parser returns a value or nothing and keeps no
 * state. A path from an open link also passes the in-app path rule before it is returned.
 */
#include "core/deeplink/deeplink_parsing.hpp"

#include <algorithm>

#include "core/deeplink/in_app_path.hpp"
#include "core/url/form_urlencoded.hpp"
#include "core/url/url.hpp"

namespace tarvel::deeplink {
namespace {

constexpr std::size_t kTicketLength = 40;
constexpr std::string_view kHandoffOption = "--handoff=";

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

bool is_handoff_ticket(std::string_view text) {
  return text.size() == kTicketLength && std::all_of(text.begin(), text.end(), is_hex_digit);
}

bool is_app_scheme_link(std::string_view text) {
  const auto url = url::parse(text);
  return url && url->scheme == kAppScheme;
}

std::optional<std::string> parse_sso_result_link(std::string_view text) {
  auto url = url::parse(text);
  if (!url || url->scheme != kAppScheme || url->host != "sso" || url->pathname() != "/result") {
    return std::nullopt;
  }
  return std::move(url->query);
}

std::optional<std::string> parse_open_path_link(std::string_view text) {
  const auto url = url::parse(text);
  if (!url || url->scheme != kAppScheme || url->host != "open" ||
      (url->pathname() != "" && url->pathname() != "/")) {
    return std::nullopt;
  }
  if (url->query) {
    // The first "path" decides even when it is refused: path=//x&path=/y gives "/", not "/y".
    for (const auto& [name, value] : url::parse_form_urlencoded(*url->query)) {
      if (name == "path") {
        return in_app_path_or_root(value);
      }
    }
  }
  return std::string("/");
}

std::optional<std::string> parse_handoff_ticket(std::string_view text) {
  if (const auto url = url::parse(text); url && url->query) {
    for (auto& [name, value] : url::parse_form_urlencoded(*url->query)) {
      // Unlike "path" above, an unusable value is skipped: ticket=abc followed by a valid ticket
      // returns the second. If none fits, the plain forms below are still tried.
      if (name == "ticket" && is_handoff_ticket(value)) {
        return std::move(value);
      }
    }
  }
  // The option is 10 characters, so only a text of exactly 50 can match.
  if (text.size() == kHandoffOption.size() + kTicketLength && text.starts_with(kHandoffOption) &&
      is_handoff_ticket(text.substr(kHandoffOption.size()))) {
    return std::string(text.substr(kHandoffOption.size()));
  }
  if (is_handoff_ticket(text)) {
    return std::string(text);
  }
  return std::nullopt;
}

}  // namespace tarvel::deeplink
