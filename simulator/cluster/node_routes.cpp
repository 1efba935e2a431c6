// Node list and detail, drain / online / delete, agent logs, capacity scores.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/cluster/agent_logs.hpp"
#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// Rates leave as numeric text with four decimals, the way the store's numeric columns do.
std::string rate_text(double rate) {
  char text[16];
  (void)std::snprintf(text, sizeof text, "%.4f", rate);
  return text;
}

nlohmann::json score_json(const Node& node) {
  nlohmann::json out = {{"nodeId", node.id},
                        {"node_name", node.name},
                        {"active_tasks", node.active_tasks()},
                        {"effective_max", node.effective_max},
                        {"sampleN", node.window.size()}};
  if (node.window.empty())
    return out;
  double ok = 0, risk = 0, latency = 0;
  std::vector<Millis> latencies;
  for (const auto& s : node.window) {
    ok += s.success ? 1 : 0;
    risk += s.risk_signal ? 1 : 0;
    latency += static_cast<double>(s.latency_ms);
    latencies.push_back(s.latency_ms);
  }
  const double n = static_cast<double>(node.window.size());
  std::sort(latencies.begin(), latencies.end());
  const auto p95 = static_cast<std::size_t>(std::ceil(0.95 * n)) - 1;
  out["successRate"] = rate_text(ok / n);
  out["riskSignalRate"] = rate_text(risk / n);
  out["avgLatencyMs"] = static_cast<Millis>(std::llround(latency / n));
  out["p95LatencyMs"] = latencies[std::min(p95, latencies.size() - 1)];
  return out;
}

ApiResponse node_action(const RouteContext& context, const ApiRequest& request,
                        const Principal& principal, bool drain) {
  const std::string id = request.params.at("nodeId");
  return context.clusters.with(principal.org_id, [&](ClusterModel& model) {
    const auto outcome = drain ? model.drain_node(id) : model.bring_online(id);
    return outcome ? json_response(node_json(*outcome)) : refusal_response(outcome.error());
  });
}

}  // namespace

void register_node_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/nodes", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               NodeQuery query;
               query.region = query_first(request, "region");
               query.engine = query_first(request, "engine");
               if (const std::string status = query_first(request, "status"); !status.empty()) {
                 query.status = parse_node_status(status);
                 if (!query.status)
                   return error_response(400, "未知节点状态: " + status);
               }
               JsonText text;
               text.raw(R"({"nodes":[)");
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 for (const Node* node : model.list_nodes(query))
                   text.item(node_json(*node));
               });
               return std::move(text.raw("]}")).response();
             }));

  router.add("GET", "/buyer/cluster/nodes/scores", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               nlohmann::json list = nlohmann::json::array();
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 for (const Node* node : model.list_nodes({})) {
                   if (node->status == NodeStatus::Online)
                     list.push_back(score_json(*node));
                 }
               });
               return json_response({{"scores", std::move(list)}});
             }));

  router.add("GET", "/buyer/cluster/nodes/{nodeId}", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const std::string id = request.params.at("nodeId");
               return context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const auto found = model.nodes().find(id);
                 return found == model.nodes().end() ? error_response(404, "节点不存在: " + id)
                                                     : json_response(node_json(found->second));
               });
             }));

  router.add(
      "POST", "/buyer/cluster/nodes/{nodeId}/drain", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        return node_action(context, request, principal, true);
      }));
  router.add(
      "POST", "/buyer/cluster/nodes/{nodeId}/online", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        return node_action(context, request, principal, false);
      }));
  router.add(
      "DELETE", "/buyer/cluster/nodes/{nodeId}", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("nodeId");
        const auto outcome = context.clusters.with(
            principal.org_id, [&](ClusterModel& model) { return model.delete_node(id); });
        if (!outcome)
          return refusal_response(outcome.error());
        ApiResponse response;
        response.status = 204;
        return response;
      }));

  router.add("GET", "/buyer/cluster/nodes/{nodeId}/logs", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const auto limit = parse_limit(request, 200, kAgentLogLines);
               if (!limit)
                 return error_response(400, limit.error());
               std::optional<Millis> after;
               if (const std::string text = query_first(request, "after"); !text.empty()) {
                 after = parse_time(text);
                 if (!after)
                   return error_response(400, "after 须为 ISO 时间或毫秒时间戳");
               }
               const std::string id = request.params.at("nodeId");
               bool stored = false;
               const auto lines =
                   context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                     if (const auto node = model.nodes().find(id); node != model.nodes().end())
                       stored = !agent_reachable(node->second);
                     return model.node_logs(id, *limit, after);
                   });
               if (!lines)
                 return refusal_response(lines.error());
               nlohmann::json list = nlohmann::json::array();
               for (const auto& line : *lines)
                 list.push_back(log_line_json(line));
               // "agent": read from the node itself; "stored": the copy it last shipped.
               return json_response(
                   {{"entries", std::move(list)}, {"source", stored ? "stored" : "agent"}});
             }));
}

}  // namespace tarvel::sim::cluster
