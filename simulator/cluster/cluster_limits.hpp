#pragma once
// The bounds on what a request may ask of a cluster: sizes, counts and texts. One table, read
// by the simulator and by the console's form checks alike
// (console/cluster/limits/clusterLimits.json), so that both refuse the same values.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvel::sim::cluster {

struct IntRange {
  std::int64_t min = 0;
  std::int64_t max = 0;
  bool contains(std::int64_t value) const { return value >= min && value <= max; }
};

struct ClusterLimits {
  IntRange vm_count;       // machines in one order
  IntRange capacity;       // browser instances a node may hold
  IntRange min_instances;  // instances a node keeps warm
  IntRange target_idle;    // idle instances aimed for
  IntRange idle_reap_ms;   // idle time before an instance is reaped
  IntRange min_nodes;      // autoscaler bounds
  IntRange max_nodes;
  IntRange scale_up_queue_depth;
  IntRange bulk_enrol_ids;  // machines in one bulk enrolment
  std::size_t region_length = 0;
  std::size_t instance_spec_length = 0;
  std::size_t nodes_per_org = 0;  // nodes one organisation's cluster holds at most
  std::size_t vms_per_org = 0;    // machine records one organisation holds at most
};

// The table built into the simulator, read once.
const ClusterLimits& limits();
// Reads a table; throws when a bound is missing or not a whole number.
ClusterLimits parse_limits(const nlohmann::json& table);

// "minInstances 须为 0 到 64 之间的整数": the refusal naming the field and its bounds.
std::string range_message(std::string_view key, const IntRange& range);
// The refusal for `value` under `key`, or nothing when it is a whole number within `range`.
std::optional<std::string> integer_problem(const nlohmann::json& value, std::string_view key,
                                           const IntRange& range);

// Region codes: lower-case letters, digits and '-', e.g. "cn-hangzhou", "us-west-2".
bool valid_region_code(std::string_view code);
// Machine types: letters, digits, '.', '-' and '_', e.g. "ecs.e-c1m2.large", "Standard_B2s".
bool valid_machine_type(std::string_view machine_type);

}  // namespace tarvel::sim::cluster
