/*
 * Turns the built-in JSON table into ClusterLimits and checks request values against bounds. The
 * first call to limits() parses the text and later calls share that object; the two text checks
 * take their maximum length from it, while integer_problem and range_message work on whatever
 * range the caller passes.
 */
#include "simulator/cluster/cluster_limits.hpp"

#include <algorithm>
#include <cmath>

namespace tarvel::sim::cluster {

// Generated at configure time from the shared JSON table.
extern const char* const kClusterLimitsJson;

namespace {

// at() throws on a missing key, so an incomplete table stops the parse instead of leaving a bound
// at its default 0.
IntRange range_of(const nlohmann::json& table, const char* key) {
  const auto& entry = table.at(key);
  return {entry.at("min").get<std::int64_t>(), entry.at("max").get<std::int64_t>()};
}

std::size_t size_of(const nlohmann::json& table, const char* key) {
  return table.at(key).get<std::size_t>();
}

}  // namespace

ClusterLimits parse_limits(const nlohmann::json& table) {
  ClusterLimits limits;
  limits.vm_count = range_of(table, "vmCount");
  limits.capacity = range_of(table, "capacity");
  limits.min_instances = range_of(table, "minInstances");
  limits.target_idle = range_of(table, "targetIdle");
  limits.idle_reap_ms = range_of(table, "idleReapMs");
  limits.min_nodes = range_of(table, "minNodes");
  limits.max_nodes = range_of(table, "maxNodes");
  limits.scale_up_queue_depth = range_of(table, "scaleUpQueueDepth");
  limits.bulk_enrol_ids = range_of(table, "bulkEnrolIds");
  limits.region_length = size_of(table, "regionLength");
  limits.instance_spec_length = size_of(table, "instanceSpecLength");
  limits.nodes_per_org = size_of(table, "nodesPerOrg");
  limits.vms_per_org = size_of(table, "vmsPerOrg");
  return limits;
}

// A function-local static is initialised once even with concurrent callers; if parsing throws, the
// next call tries again.
const ClusterLimits& limits() {
  static const ClusterLimits table = parse_limits(nlohmann::json::parse(kClusterLimitsJson));
  return table;
}

std::string range_message(std::string_view key, const IntRange& range) {
  return std::string(key) + " 须为 " + std::to_string(range.min) + " 到 " +
         std::to_string(range.max) + " 之间的整数";
}

std::optional<std::string> integer_problem(const nlohmann::json& value, std::string_view key,
                                           const IntRange& range) {
  // 3.0 is a whole number; 2.5, 1e30 and text are not within any range.
  if (!value.is_number())
    return range_message(key, range);
  // Going through double lets integer and floating JSON numbers share one test: with a range of 0
  // to 64, 64.0 passes and 65 fails.
  const double number = value.get<double>();
  if (!std::isfinite(number) || number != std::floor(number) ||
      number < static_cast<double>(range.min) || number > static_cast<double>(range.max)) {
    return range_message(key, range);
  }
  return std::nullopt;
}

// Explicit character ranges keep the test independent of the locale and refuse upper case:
// "US-west-2" fails at its first letter.
bool valid_region_code(std::string_view code) {
  return !code.empty() && code.size() <= limits().region_length &&
         std::ranges::all_of(code, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
         });
}

bool valid_machine_type(std::string_view machine_type) {
  return !machine_type.empty() && machine_type.size() <= limits().instance_spec_length &&
         std::ranges::all_of(machine_type, [](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '.' || c == '-' || c == '_';
         });
}

}  // namespace tarvel::sim::cluster
