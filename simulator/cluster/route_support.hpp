#pragma once
// What every cluster route shares: permission checks, JSON answers and query parsing.

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "simulator/cluster/artifacts.hpp"
#include "simulator/cluster/cluster_registry.hpp"
#include "simulator/cluster/json_text.hpp"
#include "simulator/http/api.hpp"

namespace tarvel::sim::cluster {

enum class Need {
  Read,    // "buyer:cluster:read" or "platform:admin"
  Manage,  // "buyer:cluster:manage" or "platform:admin"
  VmOps,   // "shared:vm-ops:manage" or "platform:admin"
};

bool has_scope(const Principal& principal, std::string_view scope);
bool is_platform_admin(const Principal& principal);

ApiResponse json_response(nlohmann::json body, int status = 200);

ApiResponse error_response(int status, std::string message);
ApiResponse refusal_response(const Refusal& refusal);

// First value of a query parameter, empty when absent.
std::string query_first(const ApiRequest& request, std::string_view key);
// `limit`: absent gives `fallback`; otherwise an integer from 1 to `max`.
std::expected<std::size_t, std::string> parse_limit(const ApiRequest& request, std::size_t fallback,
                                                    std::size_t max);

struct RouteContext {
  ClusterRegistry& clusters;
  const ArtifactSigner& signer;
  std::string public_base_url;
  Millis local_cert_not_after = 0;
};

// Why the caller may not do what `need` asks for (the 403 message), or nothing when allowed.
std::optional<std::string> missing_scope(Need need, const Principal& principal);

using GuardedHandler = std::function<ApiResponse(const ApiRequest&, const Principal&)>;
// Checks the caller's scopes before the handler runs: 401 without a caller, 403 without
// the scope the route needs. A cluster that stays busy is answered as such (busy_answered).
Handler guarded(Need need, GuardedHandler handler);
// A handler whose cluster stays locked too long answers 503 with Retry-After instead.
Handler busy_answered(Handler handler);

}  // namespace tarvel::sim::cluster
