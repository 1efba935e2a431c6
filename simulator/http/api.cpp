/*
 * Reads scopes and query parameters from a parsed request and builds the answers that handlers
 * return. error goes through json, so it differs only in the body it prepares.
 */
#include "simulator/http/api.hpp"

#include <algorithm>

namespace tarvel::sim {

bool Principal::has_scope(std::string_view scope) const {
  return std::ranges::find(scopes, scope) != scopes.end();
}

std::string ApiRequest::query_value(std::string_view key, std::string_view fallback) const {
  auto it = query.find(std::string(key));
  return it == query.end() ? std::string(fallback) : it->second;
}

std::vector<std::string> ApiRequest::query_values(std::string_view key) const {
  std::vector<std::string> values;
  // Equal keys in a multimap keep their insertion order, so "?status=a&status=b" gives a, then b;
  // an absent key gives an empty list.
  auto [first, last] = query.equal_range(std::string(key));
  for (auto it = first; it != last; ++it) {
    values.push_back(it->second);
  }
  return values;
}

ApiResponse ApiResponse::json(nlohmann::json body, int status) {
  ApiResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ApiResponse ApiResponse::error(int status, std::string message, std::string code) {
  nlohmann::json body = {{"message", std::move(message)}};
  // Without a code the key is left out, not sent as an empty string.
  if (!code.empty()) {
    body["code"] = std::move(code);
  }
  return json(std::move(body), status);
}

ApiResponse ApiResponse::no_content() {
  ApiResponse response;
  response.status = 204;
  return response;
}

}  // namespace tarvel::sim
