#pragma once
// The headers every answer of the simulator carries, the built console's and the API's alike:
// the console's content security policy (its scripts, styles and pictures from its own origin
// only, requests only to the API, never shown inside another page's frame), no guessing of
// content types, and no referrer handed to other sites.
//
// The desktop program serves the same console and applies the same policy; its text lives here.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::sim {

// `api_origins` are the origins the console may send requests to besides its own
// ("http://localhost:4200"); they become the policy's connect-src.
std::string content_security_policy(const std::vector<std::string>& api_origins);

std::vector<std::pair<std::string, std::string>> security_headers(
    const std::vector<std::string>& api_origins);

// "http://host:port" of an absolute http(s) address, or "" when it is none.
std::string origin_of(std::string_view url);

}  // namespace tarvel::sim
