#pragma once
// Where the SSO pages may send the browser back to, so that they serve neither as an open
// redirect nor hand a result to a page the operator never opened: only the origins this
// simulator serves the console at.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/http/cors_policy.hpp"

namespace tarvel::sim {

enum class ReturnKind {
  Refused,
  Web,      // redirect to returnTo + "/sso/result?…"
  Desktop,  // the desktop program's own origin: hand over by deep link
};

// The desktop program's page origin.
inline constexpr std::string_view kDesktopAppOrigin = "tarvel-app://localhost";

// The origins the console may be served at: the simulator's own address (with "localhost" as
// well as the loopback address it is bound to), the origin of `public_url`, the `extra`
// origins the operator allowed, and the desktop program's origin.
std::vector<std::string> console_origins(std::string_view bound_address,
                                         std::optional<std::string_view> public_url,
                                         const std::vector<std::string>& extra);

// `return_to` must be exactly one of `consoles`' origins.
ReturnKind classify_return_origin(std::string_view return_to, const CorsPolicy& consoles);

// The address the SSO flow ends at, for an SSO result query (without "?").
std::string sso_result_location(std::string_view return_to, ReturnKind kind,
                                std::string_view query);

}  // namespace tarvel::sim
