// Node list and detail, drain / online / delete, agent logs, capacity scores.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "simulator/cluster/agent_logs.hpp"
#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// About what one record takes as text, so that a long list's answer grows in few steps.
constexpr std::size_t kNodeTextBytes = 560;
constexpr std::size_t kScoreTextBytes = 120;

// Rates leave as numeric text with four decimals, the way the store's numeric columns do.
std::string rate_text(double rate) {
  // A rate between 0 and 1 takes six characters, such as "0.9524" for 20 successes in 21 samples.
  char text[16];
  (void)std::snprintf(text, sizeof text, "%.4f", rate);
  return text;
}

// Scores one node from its recent task window. With an empty window both latencies and both rates
// are left out, while sampleN is still written as 0, so a reader can tell "no data" from a rate of
// zero.
void write_score(JsonText& out, const Node& node) {
  // Keys in the document writer's (sorted) order.
  out.begin_object().field("active_tasks", node.active_tasks());
  std::optional<Millis> avg_latency, p95_latency;
  std::string success_rate, risk_rate;
  // Also keeps the divisions by n below away from zero.
  if (!node.window.empty()) {
    double ok = 0, risk = 0, latency = 0;
    std::vector<Millis> latencies;
    latencies.reserve(node.window.size());
    for (const auto& s : node.window) {
      ok += s.success ? 1 : 0;
      risk += s.risk_signal ? 1 : 0;
      latency += static_cast<double>(s.latency_ms);
      latencies.push_back(s.latency_ms);
    }
    const double n = static_cast<double>(node.window.size());
    std::sort(latencies.begin(), latencies.end());
    // Nearest-rank percentile, as an index into the sorted latencies: 30 samples give ceil(28.5) -
    // 1 = 28, the second largest, and a single sample gives 0. The min below keeps the index
    // inside the list whatever the rounding.
    const auto p95 = static_cast<std::size_t>(std::ceil(0.95 * n)) - 1;
    success_rate = rate_text(ok / n);
    risk_rate = rate_text(risk / n);
    avg_latency = static_cast<Millis>(std::llround(latency / n));
    p95_latency = latencies[std::min(p95, latencies.size() - 1)];
  }
  if (avg_latency)
    out.field("avgLatencyMs", *avg_latency);
  out.field("effective_max", node.effective_max)
      .field("nodeId", node.id)
      .field("node_name", node.name);
  if (p95_latency)
    out.field("p95LatencyMs", *p95_latency).field("riskSignalRate", risk_rate);
  out.field("sampleN", node.window.size());
  // The text is filled only when the window had samples, so emptiness stands for "no rate" here. A
  // node that failed every task still reports "0.0000".
  if (!success_rate.empty())
    out.field("successRate", success_rate);
  out.end_object();
}

ApiResponse node_answer(const Node& node) {
  JsonText text;
  write_node(text, node);
  return std::move(text).response();
}

// Shared body of the drain and online routes. The model decides whether the node's state allows
// the change; its refusal carries the status code, 404 for an unknown node or 409 for a wrong
// state, and success answers with the node as it is after the change.
ApiResponse node_action(const RouteContext& context, const ApiRequest& request,
                        const Principal& principal, bool drain) {
  const std::string id = request.params.at("nodeId");
  return context.clusters.with(principal.org_id, [&](ClusterModel& model) {
    const auto outcome = drain ? model.drain_node(id) : model.bring_online(id);
    return outcome ? node_answer(*outcome) : refusal_response(outcome.error());
  });
}

}  // namespace

void register_node_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/nodes", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               NodeQuery query;
               query.region = query_first(request, "region");
               query.engine = query_first(request, "engine");
               // A missing status means no filter. An unknown one is refused, since leaving it
               // unset would list nodes of every status; region and engine are compared as plain
               // text, so an unknown value there just gives an empty list.
               if (const std::string status = query_first(request, "status"); !status.empty()) {
                 query.status = parse_node_status(status);
                 if (!query.status)
                   return error_response(400, "未知节点状态: " + status);
               }
               JsonText text;
               // The list holds pointers into the model, so the records are turned into text
               // inside this callback and only the text leaves it.
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const auto nodes = model.list_nodes(query);
                 text.reserve(nodes.size() * kNodeTextBytes).raw(R"({"nodes":[)");
                 for (const Node* node : nodes)
                   write_node(text, *node);
               });
               return std::move(text.raw("]}")).response();
             }));

  router.add("GET", "/buyer/cluster/nodes/scores", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               JsonText text;
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const auto nodes = model.list_nodes({});
                 // Reserves for all nodes although only online ones are written, so the estimate
                 // leans high when some are down.
                 text.reserve(nodes.size() * kScoreTextBytes).raw(R"({"scores":[)");
                 for (const Node* node : nodes) {
                   if (node->status == NodeStatus::Online)
                     write_score(text, *node);
                 }
               });
               // The brackets are closed outside the loop, so a cluster with no online node still
               // answers with an empty scores array.
               return std::move(text.raw("]}")).response();
             }));

  router.add("GET", "/buyer/cluster/nodes/{nodeId}", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const std::string id = request.params.at("nodeId");
               // The answer is built inside the callback because the record found is the model's
               // own, not a copy.
               return context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const auto found = model.nodes().find(id);
                 return found == model.nodes().end() ? error_response(404, "节点不存在: " + id)
                                                     : node_answer(found->second);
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
        // A copy owned by the handler: delete_node still reads the id after it has erased the
        // node.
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
               // Stays empty when the query has no such parameter. Text that cannot be parsed is
               // refused before the cluster is touched, so a mistyped time is not taken for an
               // absent one.
               std::optional<Millis> after;
               if (const std::string text = query_first(request, "after"); !text.empty()) {
                 after = parse_time(text);
                 if (!after)
                   return error_response(400, "after 须为 ISO 时间或毫秒时间戳");
               }
               const std::string id = request.params.at("nodeId");
               // Set in the same callback that reads the lines, so the source named in the answer
               // matches the node's state at that read. For an unknown node it stays false, but
               // then the refusal is returned and the flag goes unused.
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
