/*
 * Turns the control-plane base URL into the console's response headers. The base is reduced to an
 * origin, that origin joins connect-src, and the finished policy becomes the first header of the
 * list; the other directives and headers are fixed text.
 */
#include "logic/console_policy.hpp"

#include "core/url/url.hpp"

namespace tarvel::shell {
namespace {

// "scheme://host[:port]" of an absolute address, or nothing.
std::string origin_of(std::string_view address) {
  const auto parsed = url::parse(address);
  if (!parsed || !parsed->host || parsed->host->empty()) {
    return {};
  }
  std::string origin = parsed->scheme + "://" + *parsed->host;
  if (parsed->port) {
    origin += ":" + std::to_string(*parsed->port);
  }
  return origin;
}

}  // namespace

std::string console_content_security_policy(std::string_view api_base) {
  std::string connect = "connect-src 'self'";
  // A base without a parsed host yields an empty origin, so the directive stays at 'self' alone.
  if (const auto origin = origin_of(api_base); !origin.empty()) {
    connect += " " + origin;
  }
  // connect carries no separator of its own, so the literal after it begins with one.
  return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data:; font-src 'self'; " +
         connect + "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
}

std::vector<std::pair<std::string, std::string>> console_security_headers(
    std::string_view api_base) {
  return {
      {"Content-Security-Policy", console_content_security_policy(api_base)},
      {"X-Content-Type-Options", "nosniff"},
      {"Referrer-Policy", "no-referrer"},
  };
}

}  // namespace tarvel::shell
