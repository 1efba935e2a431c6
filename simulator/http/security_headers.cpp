/*
 * Produces the fixed security headers with a content security policy that varies just in its
 * connect-src, and reduces a URL to its origin. The functions keep no state. An origin taken from
 * an address with origin_of has the form connect-src expects, and its empty result adds nothing to
 * the policy.
 */
#include "simulator/http/security_headers.hpp"

#include <algorithm>

namespace tarvel::sim {

std::string content_security_policy(const std::vector<std::string>& api_origins) {
  std::string connect = "'self'";
  for (const auto& origin : api_origins) {
    if (!origin.empty() && connect.find(" " + origin) == std::string::npos) {
      connect += " " + origin;
    }
  }
  // Styles: the UI toolkit positions pop-overs and animates through style attributes, and the
  // SSO stand-in page carries its few rules inline; neither runs code.
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data:; font-src 'self'; connect-src " +
         connect + "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

std::vector<std::pair<std::string, std::string>> security_headers(
    const std::vector<std::string>& api_origins) {
  return {{"Content-Security-Policy", content_security_policy(api_origins)},
          {"X-Content-Type-Options", "nosniff"},
          {"Referrer-Policy", "no-referrer"}};
}

std::string origin_of(std::string_view url) {
  std::string lower(url.substr(0, 8));
  std::ranges::transform(lower, lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  // The index where the host starts; 0 doubles as the mark for any other scheme or a relative
  // address.
  std::size_t host_at = lower.starts_with("https://") ? 8 : lower.starts_with("http://") ? 7 : 0;
  if (host_at == 0) {
    return "";
  }
  std::size_t end = url.find_first_of("/?#", host_at);
  std::string_view authority =
      url.substr(host_at, end == std::string_view::npos ? end : end - host_at);
  // Credentials in the address are no part of its origin.
  if (auto at = authority.rfind('@'); at != std::string_view::npos) {
    // Cutting at the last "@" copes with one inside the password: "user:p@ss@host" leaves "host".
    authority.remove_prefix(at + 1);
  }
  if (authority.empty()) {
    return "";
  }
  std::string origin = std::string(url.substr(0, host_at)) + std::string(authority);
  std::ranges::transform(origin, origin.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  return origin;
}

}  // namespace tarvel::sim
