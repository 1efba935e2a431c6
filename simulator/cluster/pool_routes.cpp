// Browser pool state, its utilisation history, destroying an instance.
#include <charconv>

#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

constexpr std::size_t kMaxClusterPoints = 288;
constexpr std::size_t kMaxNodePoints = 60;

// Keeps at most `max` evenly spaced samples, always including the newest.
nlohmann::json thin(const std::deque<UtilSample>& samples, Millis since, std::size_t max) {
  std::vector<const UtilSample*> kept;
  for (const auto& s : samples) {
    if (s.at >= since)
      kept.push_back(&s);
  }
  nlohmann::json out = nlohmann::json::array();
  const std::size_t n = kept.size();
  const std::size_t stride = n > max ? (n + max - 1) / max : 1;
  for (std::size_t i = (n - 1) % stride; i < n; i += stride)
    out.push_back(util_sample_json(*kept[i]));
  return out;
}

}  // namespace

void register_pool_routes(ApiRouter& router, const RouteContext& context) {
  router.add(
      "GET", "/buyer/cluster/browser-pool", Access::Authenticated,
      guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
        nlohmann::json by_node = nlohmann::json::array();
        nlohmann::json totals = {{"active", 0},  {"current", 0}, {"effective", 0}, {"declared", 0},
                                 {"safe", 0},    {"ready", 0},   {"busy", 0},      {"starting", 0},
                                 {"crashed", 0}, {"reaping", 0}};
        int active = 0, current = 0, effective = 0, declared = 0, safe = 0;
        context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
          for (const Node* node : model.list_nodes({})) {
            nlohmann::json pool = pool_node_json(*node);
            // Totals cover the nodes that serve work now.
            if (node->status == NodeStatus::Online || node->status == NodeStatus::Draining) {
              active += node->active_tasks();
              current += static_cast<int>(node->instances.size());
              effective += node->effective_max;
              declared += node->declared_max;
              safe += std::max(0, node->effective_max - node->active_tasks());
              for (const char* key : {"busy", "ready", "starting", "crashed", "reaping"}) {
                totals[key] = totals[key].get<int>() + pool["breakdown"][key].get<int>();
              }
            }
            by_node.push_back(std::move(pool));
          }
        });
        totals["active"] = active;
        totals["current"] = current;
        totals["effective"] = effective;
        totals["declared"] = declared;
        totals["safe"] = safe;
        return json_response({{"totals", std::move(totals)}, {"byNode", std::move(by_node)}});
      }));

  router.add(
      "GET", "/buyer/cluster/browser-pool/utilization", Access::Authenticated,
      guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
        int hours = 24;
        if (const std::string text = query_first(request, "hours"); !text.empty()) {
          const auto result = std::from_chars(text.data(), text.data() + text.size(), hours);
          if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || hours < 1 ||
              hours > 24) {
            return error_response(400, "hours 须为 1 到 24 之间的整数");
          }
        }
        nlohmann::json cluster, per_node = nlohmann::json::array();
        context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
          const Millis since = model.now() - hours * kHour;
          cluster = thin(model.cluster_utilization(), since, kMaxClusterPoints);
          for (const Node* node : model.list_nodes({})) {
            per_node.push_back({{"nodeId", node->id},
                                {"samples", thin(node->utilization, since, kMaxNodePoints)}});
          }
        });
        return json_response({{"cluster", std::move(cluster)}, {"perNode", std::move(per_node)}});
      }));

  router.add(
      "POST", "/buyer/cluster/browser-pool/{nodeId}/{port}/destroy", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string& text = request.params.at("port");
        int port = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
          return error_response(400, "端口须为整数");
        }
        const std::string node_id = request.params.at("nodeId");
        const auto outcome = context.clusters.with(principal.org_id, [&](ClusterModel& model) {
          return model.destroy_instance(node_id, port);
        });
        if (!outcome)
          return refusal_response(outcome.error());
        return json_response({{"nodeId", node_id}, {"port", port}, {"destroyed", true}});
      }));
}

}  // namespace tarvel::sim::cluster
