/*
 * Takes a parsed request through route lookup, access check and handler, turning a refusal at each
 * stage into a response. The order matters: an unknown path or wrong method is answered before
 * credentials are looked at, and the handler runs after params and principal have been stored in
 * the request.
 */
#include "simulator/http/dispatcher.hpp"

#include <exception>
#include <iostream>

namespace tarvel::sim {

ApiResponse dispatch(const RouteTable& routes, const Authenticator& authenticate,
                     ApiRequest& request) {
  RouteLookup lookup = routes.find(request.method, request.path);
  if (std::holds_alternative<NoRoute>(lookup)) {
    return ApiResponse::error(404, "接口不存在: " + request.method + " " + request.path,
                              "NOT_FOUND");
  }
  if (auto* wrong = std::get_if<MethodNotAllowed>(&lookup)) {
    // HTTP requires a 405 to name the usable methods; GET and POST become "GET, POST".
    std::string allow;
    for (const auto& method : wrong->allowed) {
      allow += (allow.empty() ? "" : ", ") + method;
    }
    ApiResponse response =
        ApiResponse::error(405, "不支持的请求方法: " + request.method, "METHOD_NOT_ALLOWED");
    response.headers.emplace_back("Allow", allow);
    return response;
  }
  // A reference into lookup, so params can be moved out; the handler pointer leads into the route
  // table, which must stay unchanged during the call.
  auto& match = std::get<RouteMatch>(lookup);
  request.params = std::move(match.params);
  if (match.access == Access::Authenticated) {
    auto principal = authenticate(request.headers);
    if (!principal) {
      return to_response(principal.error());
    }
    // Set for authenticated routes only; handlers of other routes get the principal as the caller
    // left it.
    request.principal = std::move(*principal);
  }
  try {
    return (*match.handler)(request);
  } catch (const std::exception& error) {
    // The exception text goes to the log, while the client gets a fixed message without internals.
    std::cerr << "tarvel-core-sim: handler for " << request.method << " " << request.path
              << " failed: " << error.what() << "\n";
    return ApiResponse::error(500, "服务器内部错误", "INTERNAL");
  }
}

}  // namespace tarvel::sim
