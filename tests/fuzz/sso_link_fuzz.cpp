// SSO result links from outside: whatever is accepted is a link of the app's own scheme,
// and the query handed on is one the URL parser reads back unchanged.

#include "core/deeplink/deeplink_parsing.hpp"
#include "core/url/url.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvel::fuzz::require;
  const std::string_view text = tarvel::fuzz::as_text(data, size);
  const auto query = tarvel::deeplink::parse_sso_result_link(text);
  if (!query) {
    return 0;
  }
  require(tarvel::deeplink::is_app_scheme_link(text), "an SSO result is an app-scheme link");
  require(query->find('#') == std::string::npos, "the query holds no fragment");
  const auto reparsed = tarvel::url::parse("tarvel-buyer-cluster://sso/result?" + *query);
  require(reparsed.has_value() && reparsed->query == *query, "the query survives a reparse");
  return 0;
}
