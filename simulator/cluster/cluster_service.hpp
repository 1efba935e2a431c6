#pragma once
// The simulated cluster behind tarvel-core-sim: one independent, moving cluster per
// organisation (nodes, browser pools, tasks, scheduler, VMs, autoscaler) and the HTTP
// routes that read and steer it. Simulated time runs on its own thread; handlers run
// on the server's I/O threads.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

struct ClusterOptions {
  std::string scenario = "demo";  // "demo" (lively, default), "empty" (no nodes, no tasks),
                                  // "large" (1,000 nodes, 50,000 tasks)
  std::uint64_t seed = 1;
  double speed = 1.0;                // simulated time runs this many times faster
  std::vector<std::string> org_ids;  // one independent cluster per organisation
  std::string public_base_url;       // e.g. "http://127.0.0.1:4200" — for artifact downloads
  std::optional<int> nodes = std::nullopt;  // the scenario starts with this many nodes instead
};

class ClusterService {
 public:
  ClusterService(ClusterOptions options, EventHub& events);
  ~ClusterService();
  ClusterService(const ClusterService&) = delete;
  ClusterService& operator=(const ClusterService&) = delete;

  void register_routes(ApiRouter& router);
  void start();  // starts simulated time (its own thread)
  void stop();
  // Simulator-only run-time controls, e.g. {"eventRate": 50} events per second and
  // organisation, {"failTask": "<id>"}, {"speed": 4}, {"paused": true},
  // {"nodeLogRate": {"node": "<id>", "linesPerSecond": 80}} (null: the node's own pace),
  // {"loseHeartbeat": "<node id>"}, {"slowTickMs": 300} (every slice of simulated time holds
  // its organisation's lock this much longer, as on a slow machine; for tests).
  // Returns the current settings, or {"error": text} for a request it cannot apply.
  nlohmann::json control(const nlohmann::json& request);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvel::sim
