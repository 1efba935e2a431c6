/*
 * Decides whether a browser origin is on a fixed list and builds the CORS headers that follow from
 * the answer. The constructor normalises the list once; after that it isn't changed, and both
 * header builders go through the same test. An empty header list is the refusal: the browser then
 * withholds the response from the calling page.
 */
#include "simulator/http/cors_policy.hpp"

#include <algorithm>

namespace tarvel::sim {

std::vector<std::string> CorsPolicy::default_origins() {
  return {"tarvel-app://localhost", "http://localhost:4200", "http://127.0.0.1:4200"};
}

CorsPolicy::CorsPolicy(std::vector<std::string> allowed_origins)
    : origins_(std::move(allowed_origins)) {
  for (auto& origin : origins_) {
    while (origin.ends_with('/')) {
      origin.pop_back();
    }
  }
}

bool CorsPolicy::allows(std::string_view origin) const {
  // "null" is what sandboxed frames and file pages send; it identifies nobody.
  if (origin.empty() || origin == "null") {
    return false;
  }
  return std::ranges::find(origins_, origin) != origins_.end();
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::response_headers(
    std::string_view origin) const {
  if (!allows(origin)) {
    return {};
  }
  // With credentials allowed, browsers reject "*", so the caller's own origin is echoed. Vary
  // keeps a cache from handing that answer to another origin.
  return {{"Access-Control-Allow-Origin", std::string(origin)},
          {"Access-Control-Allow-Credentials", "true"},
          {"Vary", "Origin"}};
}

std::vector<std::pair<std::string, std::string>> CorsPolicy::preflight_headers(
    std::string_view origin) const {
  auto headers = response_headers(origin);
  if (!headers.empty()) {
    headers.emplace_back("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE, OPTIONS");
    // A custom request header the console starts to send must be added here, or the browser blocks
    // the call after the preflight.
    headers.emplace_back("Access-Control-Allow-Headers",
                         "Authorization, X-Enterprise-Id, Content-Type");
    // Seconds: a browser may reuse the preflight answer for ten minutes.
    headers.emplace_back("Access-Control-Max-Age", "600");
  }
  return headers;
}

}  // namespace tarvel::sim
