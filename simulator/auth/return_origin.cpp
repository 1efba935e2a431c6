/*
 * Collects the origins a console may be served at, sorts a requested return address into web,
 * desktop or refused, and builds the address the browser is finally sent to.
 * classify_return_origin must run before sso_result_location, which checks nothing itself and
 * treats whatever is not Desktop as a web origin.
 */
#include "simulator/auth/return_origin.hpp"

#include <algorithm>

namespace tarvel::sim {
namespace {

// "scheme://authority" of an absolute address, without path, query or fragment.
std::string origin_of(std::string_view address) {
  auto scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) {
    return std::string(address);
  }
  auto authority_end = address.find_first_of("/?#", scheme_end + 3);
  return std::string(address.substr(0, authority_end));
}

void add_once(std::vector<std::string>& origins, std::string origin) {
  while (origin.ends_with('/')) {
    origin.pop_back();
  }
  if (!origin.empty() && std::ranges::find(origins, origin) == origins.end()) {
    origins.push_back(std::move(origin));
  }
}

}  // namespace

std::vector<std::string> console_origins(std::string_view bound_address,
                                         std::optional<std::string_view> public_url,
                                         const std::vector<std::string>& extra) {
  std::vector<std::string> origins;
  std::string own = origin_of(bound_address);
  add_once(origins, own);
  // A browser on this machine reaches a loopback address by either name.
  for (std::string_view loopback : {"http://127.0.0.1:", "http://[::1]:"}) {
    if (own.starts_with(loopback)) {
      add_once(origins, "http://localhost:" + own.substr(loopback.size()));
    }
  }
  if (public_url) {
    add_once(origins, origin_of(*public_url));
  }
  for (const auto& origin : extra) {
    add_once(origins, origin);
  }
  add_once(origins, std::string(kDesktopAppOrigin));
  return origins;
}

ReturnKind classify_return_origin(std::string_view return_to, const CorsPolicy& consoles) {
  if (!consoles.allows(return_to)) {
    return ReturnKind::Refused;
  }
  bool web = return_to.starts_with("http://") || return_to.starts_with("https://");
  if (web) {
    return ReturnKind::Web;
  }
  // Other schemes the policy may allow are refused, since no handover exists for them.
  return return_to == kDesktopAppOrigin ? ReturnKind::Desktop : ReturnKind::Refused;
}

std::string sso_result_location(std::string_view return_to, ReturnKind kind,
                                std::string_view query) {
  if (kind == ReturnKind::Desktop) {
    return "tarvel-buyer-cluster://sso/result?" + std::string(query);
  }
  return std::string(return_to) + "/sso/result?" + std::string(query);
}

}  // namespace tarvel::sim
