/*
 * Translates the status enums to their names and back, and counts a node's busy instances. Each
 * enum has one name array in which the position equals the enum's value, and both directions use
 * it, so a change to an enum's order must be repeated in its array.
 */
#include "simulator/cluster/records.hpp"

#include <algorithm>

namespace tarvel::sim::cluster {
namespace {

constexpr std::array<std::string_view, kTaskStatusCount> kTaskStatusNames = {
    "pending", "dispatched", "running", "completed", "failed", "cancelled"};
// The size is a literal here, so a new node status needs it raised along with the added name.
constexpr std::array<std::string_view, 5> kNodeStatusNames = {"provisioning", "online", "offline",
                                                              "draining", "error"};
constexpr std::array<std::string_view, kInstanceStatusCount> kInstanceStatusNames = {
    "starting", "ready", "busy", "crashed", "reaping"};

template <typename Enum, std::size_t N>
std::optional<Enum> parse_name(const std::array<std::string_view, N>& names,
                               std::string_view text) {
  // The match is exact and case-sensitive: "draining" is found at index 3, while "Draining" gives
  // no value.
  const auto* found = std::find(names.begin(), names.end(), text);
  if (found == names.end())
    return std::nullopt;
  return static_cast<Enum>(found - names.begin());
}

}  // namespace

std::string_view to_string(TaskStatus status) {
  return kTaskStatusNames[static_cast<std::size_t>(status)];
}
std::optional<TaskStatus> parse_task_status(std::string_view text) {
  return parse_name<TaskStatus>(kTaskStatusNames, text);
}
std::string_view to_string(NodeStatus status) {
  return kNodeStatusNames[static_cast<std::size_t>(status)];
}
std::optional<NodeStatus> parse_node_status(std::string_view text) {
  return parse_name<NodeStatus>(kNodeStatusNames, text);
}
std::string_view to_string(InstanceStatus status) {
  return kInstanceStatusNames[static_cast<std::size_t>(status)];
}

// Counted afresh on each call, so it follows the instance states without separate bookkeeping.
int Node::active_tasks() const {
  return static_cast<int>(std::count_if(instances.begin(), instances.end(), [](const auto& i) {
    return i.status == InstanceStatus::Busy;
  }));
}

}  // namespace tarvel::sim::cluster
