/*
 * Vets an address in order: the scheme, the slashes after it, a non-empty authority, then the
 * bytes of the whole text. The first failed test decides the refusal text, and an accepted address
 * comes back byte for byte, the case of its scheme included.
 */
#include "logic/external_url.hpp"

namespace tarvel::shell {
namespace {

std::string lowered_scheme(std::string_view url) {
  std::string scheme;
  for (const char c : url) {
    if (c == ':') {
      return scheme;
    }
    scheme.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  // Without a colon there is no scheme; the empty result then fails the http/https test.
  return {};
}

}  // namespace

std::expected<std::string, std::string> check_external_url(std::string_view url) {
  const auto scheme = lowered_scheme(url);
  if (scheme != "http" && scheme != "https") {
    return std::unexpected("only http and https addresses can be opened, not \"" +
                           std::string(url) + "\"");
  }
  const auto rest = url.substr(scheme.size() + 1);
  if (!rest.starts_with("//")) {
    return std::unexpected("not a valid web address: \"" + std::string(url) + "\"");
  }
  // The search starts at 2 to skip the leading slashes: for "//host/a" it finds 6, and substr(2,
  // 4) gives "host".
  const auto authority_end = rest.find_first_of("/?#", 2);
  const auto authority =
      rest.substr(2, authority_end == std::string_view::npos ? rest.npos : authority_end - 2);
  if (authority.empty()) {
    return std::unexpected("the web address has no host: \"" + std::string(url) + "\"");
  }
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) {
      return std::unexpected("the web address holds spaces or control characters");
    }
  }
  return std::string(url);
}

}  // namespace tarvel::shell
