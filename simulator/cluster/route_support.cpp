/*
 * Shared plumbing for the cluster routes, turning permission checks, refusals and query text into
 * values or ready ApiResponses. A guarded route runs in layers: the busy handling sits outermost,
 * then the caller check, then the scope check, and last the route's own handler. Error answers
 * here share one body shape, an object with a single message field, built by error_response.
 */
#include "simulator/cluster/route_support.hpp"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tarvel::sim::cluster {

bool has_scope(const Principal& principal, std::string_view scope) {
  return std::find(principal.scopes.begin(), principal.scopes.end(), scope) !=
         principal.scopes.end();
}

bool is_platform_admin(const Principal& principal) {
  return has_scope(principal, "platform:admin");
}

ApiResponse json_response(nlohmann::json body, int status) {
  ApiResponse response;
  response.status = status;
  response.body = std::move(body);
  return response;
}

ApiResponse error_response(int status, std::string message) {
  return json_response({{"message", std::move(message)}}, status);
}

ApiResponse refusal_response(const Refusal& refusal) {
  return error_response(refusal.status, refusal.message);
}

std::string query_first(const ApiRequest& request, std::string_view key) {
  const auto found = request.query.find(std::string(key));
  return found == request.query.end() ? std::string{} : found->second;
}

std::expected<std::size_t, std::string> parse_limit(const ApiRequest& request, std::size_t fallback,
                                                    std::size_t max) {
  // An empty value such as "limit=" is treated like an absent one.
  const std::string text = query_first(request, "limit");
  if (text.empty())
    return fallback;
  std::size_t value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the pointer check turns away "20x"; a minus sign
  // or a number too big for size_t sets ec. With a max of 100, both 0 and 101 are refused.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || value < 1 ||
      value > max) {
    return std::unexpected("limit 须为 1 到 " + std::to_string(max) + " 之间的整数");
  }
  return value;
}

// Scopes don't imply one another: a caller holding only the manage scope is refused a Read route.
// platform:admin alone opens them all.
std::optional<std::string> missing_scope(Need need, const Principal& principal) {
  const char* scope = need == Need::Read     ? "buyer:cluster:read"
                      : need == Need::Manage ? "buyer:cluster:manage"
                                             : "shared:vm-ops:manage";
  if (has_scope(principal, scope) || is_platform_admin(principal)) {
    return std::nullopt;
  }
  return std::string("权限不足: 需要 ") + scope;
}

Handler busy_answered(Handler handler) {
  return [handler = std::move(handler)](const ApiRequest& request) -> ApiResponse {
    try {
      // Only ClusterBusy is turned into an answer; other exceptions pass through to the caller.
      return handler(request);
    } catch (const ClusterBusy& busy) {
      ApiResponse response = error_response(503, busy.what());
      response.headers.emplace_back("Retry-After", "1");
      return response;
    }
  };
}

Handler guarded(Need need, GuardedHandler handler) {
  return busy_answered(
      [need, handler = std::move(handler)](const ApiRequest& request) -> ApiResponse {
        if (!request.principal)
          return error_response(401, "未登录或登录已过期");
        const Principal& principal = *request.principal;
        if (auto refusal = missing_scope(need, principal)) {
          return error_response(403, std::move(*refusal));
        }
        return handler(request, principal);
      });
}

}  // namespace tarvel::sim::cluster
