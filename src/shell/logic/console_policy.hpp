#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The security headers of every response that carries the embedded console: the same policy a
// server hosting the console sends, so the page may load nothing but its own files and talk to
// nothing but itself and its control plane.
namespace tarvel::shell {

// The content security policy for a console built against `api_base` (its control-plane base
// URL). An absolute base adds that address's origin to connect-src; a root-relative one ("/api/v1")
// is the page's own origin, already 'self'.
std::string console_content_security_policy(std::string_view api_base);

// Name and value of every header to send, the policy first.
std::vector<std::pair<std::string, std::string>> console_security_headers(
    std::string_view api_base);

}  // namespace tarvel::shell
