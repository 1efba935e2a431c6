#pragma once
// Endpoints below "/__sim" for tests and demo scripts; the server answers them to
// loopback peers only.
//
//   GET    /__sim/faults            current fault settings
//   PUT    /__sim/faults            change some of them, e.g. {"latencyMs": 200}
//   DELETE /__sim/faults            switch every fault off
//   POST   /__sim/launcher-tickets  {"company", "username"} → {"ticket", "expiresAt", "argument"}
//   POST   /__sim/events            {"orgId", "type", "data"}: publish one event
//   POST   /__sim/cluster           run-time controls of the simulated cluster
//   GET    /__sim/stats             requests served, open event streams, events sent

#include <functional>

#include <nlohmann/json.hpp>

#include "simulator/auth/auth_service.hpp"
#include "simulator/faults/fault_injector.hpp"
#include "simulator/http/route_table.hpp"
#include "simulator/http/server.hpp"

namespace tarvel::sim {

struct SimControlTargets {
  FaultInjector& faults;
  AuthService& auth;
  EventHub& events;
  std::function<nlohmann::json(const nlohmann::json&)> cluster_control;  // empty without a cluster
  std::function<const ServerCounters&()> counters;
};

void register_sim_controls(RouteTable& routes, SimControlTargets targets);

}  // namespace tarvel::sim
