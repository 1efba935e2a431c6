#include "simulator/auth/return_origin.hpp"

#include <algorithm>

namespace tarvel::sim {
namespace {

bool is_loopback_host(std::string_view host) {
  if (host == "localhost" || host == "[::1]") {
    return true;
  }
  if (!host.starts_with("127.")) {
    return false;
  }
  return std::ranges::all_of(host, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

bool is_port(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

ReturnKind classify_return_origin(std::string_view return_to, const CorsPolicy& allowed) {
  bool web = return_to.starts_with("http://") || return_to.starts_with("https://");
  if (allowed.allows(return_to)) {
    return web ? ReturnKind::Web : ReturnKind::Desktop;
  }
  if (!web) {
    return ReturnKind::Refused;
  }
  std::string_view authority = return_to.substr(return_to.find("//") + 2);
  if (authority.find_first_of("/?#@\\") != std::string_view::npos) {
    return ReturnKind::Refused;
  }
  std::string_view host = authority;
  auto colon = authority.rfind(':');
  if (colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
    if (!is_port(authority.substr(colon + 1))) {
      return ReturnKind::Refused;
    }
    host = authority.substr(0, colon);
  }
  return is_loopback_host(host) ? ReturnKind::Web : ReturnKind::Refused;
}

std::string sso_result_location(std::string_view return_to, ReturnKind kind,
                                std::string_view query) {
  if (kind == ReturnKind::Desktop) {
    return "tarvel-buyer-cluster://sso/result?" + std::string(query);
  }
  return std::string(return_to) + "/sso/result?" + std::string(query);
}

}  // namespace tarvel::sim
