#pragma once
// Where the SSO pages may send the browser back to, so they cannot serve as an open
// redirect: an http(s) origin on this machine or one of the console's allowed origins.

#include <string>
#include <string_view>

#include "simulator/http/cors_policy.hpp"

namespace tarvel::sim {

enum class ReturnKind {
  Refused,
  Web,      // redirect to returnTo + "/sso/result?…"
  Desktop,  // the desktop program's own origin: hand over by deep link
};

// `return_to` must be a bare origin ("scheme://host[:port]", no path, query or user info).
ReturnKind classify_return_origin(std::string_view return_to, const CorsPolicy& allowed);

// The address the SSO flow ends at, for an SSO result query (without "?").
std::string sso_result_location(std::string_view return_to, ReturnKind kind,
                                std::string_view query);

}  // namespace tarvel::sim
