/*
 * Lets tests and scripts steer a running simulator: change faults, mint launcher tickets, publish
 * events, control the cluster and read counters. Each handler passes the request to one of the
 * targets and translates the outcome into a status code. The routes are registered as public, so
 * no handler here looks at a principal.
 */
#include "simulator/sim_controls.hpp"

namespace tarvel::sim {

// targets is a by-value parameter that ends with this call. The local references bind to the
// objects behind it, which must outlive the route table, while the two std::function members are
// copied into their handlers.
void register_sim_controls(RouteTable& routes, SimControlTargets targets) {
  FaultInjector& faults = targets.faults;
  routes.add("GET", "/faults", Access::Public, [&faults](const ApiRequest&) {
    return ApiResponse::json(faults.settings().to_json());
  });
  routes.add("PUT", "/faults", Access::Public, [&faults](const ApiRequest& r) {
    auto updated = faults.update(r.body);
    return updated ? ApiResponse::json(updated->to_json())
                   : ApiResponse::error(400, updated.error(), "BAD_FAULT_SETTINGS");
  });
  routes.add("DELETE", "/faults", Access::Public, [&faults](const ApiRequest&) {
    faults.reset();
    return ApiResponse::json(faults.settings().to_json());
  });

  AuthService& auth = targets.auth;
  routes.add("POST", "/launcher-tickets", Access::Public, [&auth](const ApiRequest& r) {
    return to_response(auth.mint_launcher_ticket(r.body), 201);
  });

  EventHub& events = targets.events;
  routes.add("POST", "/events", Access::Public, [&events](const ApiRequest& r) {
    const auto& body = r.body;
    // The order matters: operator[] on a const object must not be used for a key that is missing,
    // so contains comes first. An empty orgId passes, an empty type does not.
    if (!body.is_object() || !body.contains("orgId") || !body["orgId"].is_string() ||
        !body.contains("type") || !body["type"].is_string() ||
        body["type"].get<std::string>().empty()) {
      return ApiResponse::error(400, "expected {\"orgId\": text, \"type\": text, \"data\": any}");
    }
    // Without "data" the event carries an empty object; a "data" of any JSON type is passed on as
    // it is.
    events.publish({body["orgId"].get<std::string>(), body["type"].get<std::string>(),
                    body.value("data", nlohmann::json::object())});
    return ApiResponse::json({{"published", true}}, 202);
  });

  routes.add(
      "POST", "/cluster", Access::Public, [control = targets.cluster_control](const ApiRequest& r) {
        if (!control) {
          return ApiResponse::error(503, "this build has no simulated cluster", "NO_CLUSTER");
        }
        nlohmann::json answer = control(r.body);
        // The control function reports failure through an "error" key in its answer. A string is
        // sent as plain text, since dump would put quotes around it; any other value is sent as
        // JSON.
        if (answer.is_object() && answer.contains("error")) {
          const auto& error = answer["error"];
          return ApiResponse::error(400,
                                    error.is_string() ? error.get<std::string>() : error.dump(),
                                    "BAD_CLUSTER_CONTROL");
        }
        return ApiResponse::json(answer);
      });

  routes.add("GET", "/stats", Access::Public, [counters = targets.counters](const ApiRequest&) {
    // Fetched anew on every request. The three values are loaded one after another, so under
    // traffic they need not belong to the same instant.
    const ServerCounters& c = counters();
    return ApiResponse::json({{"requests", c.requests.load()},
                              {"openStreams", c.open_streams.load()},
                              {"eventsSent", c.events_sent.load()}});
  });
}

}  // namespace tarvel::sim
