// The URL parser on any text: a parsed address, serialised and parsed again, must come back
// as the same address (the serialiser must never write what the parser reads differently).

#include "core/url/url.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using tarvel::fuzz::require;
  const auto url = tarvel::url::parse(tarvel::fuzz::as_text(data, size));
  if (!url) {
    return 0;
  }
  const std::string href = url->href();
  const auto again = tarvel::url::parse(href);
  require(again.has_value(), "a serialised URL parses");
  require(again->href() == href, "parse and serialise is idempotent");
  require(again->scheme == url->scheme && again->host == url->host && again->port == url->port &&
              again->query == url->query && again->fragment == url->fragment &&
              again->pathname() == url->pathname(),
          "reparsed components are equal");
  return 0;
}
