#pragma once
// The records as the console reads them: field names and shapes of the JSON answers.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {

nlohmann::json task_json(const Task& task);
nlohmann::json decision_json(const Decision& decision);
nlohmann::json node_json(const Node& node);
nlohmann::json pool_node_json(const Node& node);
nlohmann::json log_line_json(const LogLine& line);
nlohmann::json autoscale_json(const AutoscaleConfig& config);
nlohmann::json vm_json(const Vm& vm, const Node* node);
nlohmann::json credential_json(const CloudCredential& credential);
nlohmann::json spec_limits_json(const SpecLimits& limits);
nlohmann::json alert_json(const Alert& alert);
// Money to the cent, so sums read cleanly.
double cents(double usd);

}  // namespace tarvel::sim::cluster
