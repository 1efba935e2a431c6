#pragma once
// The records as the console reads them: field names and shapes of the JSON answers.

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/cluster/cluster_model.hpp"
#include "simulator/cluster/json_text.hpp"

namespace tarvel::sim::cluster {

nlohmann::json task_json(const Task& task);
nlohmann::json decision_json(const Decision& decision);
// The records of the long lists, written straight into the answer's text.
void write_node(JsonText& out, const Node& node);
void write_pool_node(JsonText& out, const Node& node);
void write_vm(JsonText& out, const Vm& vm, const Node* node);
// How many of the node's browser instances are in each state, indexed by InstanceStatus.
std::array<int, kInstanceStatusCount> instance_counts(const Node& node);
nlohmann::json log_line_json(const LogLine& line);
nlohmann::json autoscale_json(const AutoscaleConfig& config);
nlohmann::json credential_json(const CloudCredential& credential);
nlohmann::json spec_limits_json(const SpecLimits& limits);
nlohmann::json alert_json(const Alert& alert);
// Money to the cent, so sums read cleanly.
double cents(double usd);

}  // namespace tarvel::sim::cluster
