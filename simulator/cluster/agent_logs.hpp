#pragma once
// The node agents' logs. Every agent writes into a ring on its machine at a pace that
// follows its work, and ships what it wrote to the control plane every few seconds. A log
// request reads the agent while it can be reached and the stored copy (everything shipped
// so far) when it cannot, so lines written during an outage show up once the agent is back.

#include "simulator/cluster/records.hpp"

namespace tarvel::sim::cluster {

// Lines an agent keeps; also the most a log request may ask for.
constexpr std::size_t kAgentLogLines = 500;
constexpr Millis kLogShipEvery = 5 * kSecond;

// Whether the control plane can read the agent's own log: it runs and is connected.
inline bool agent_reachable(const Node& node) {
  return node.status != NodeStatus::Error && node.status != NodeStatus::Offline;
}

// Whether the agent process runs at all (an offline node's agent has been stopped).
inline bool agent_running(const Node& node) {
  return node.status != NodeStatus::Offline;
}

// Lines per second a node writes when nothing special happens.
double ambient_log_rate(const Node& node);

}  // namespace tarvel::sim::cluster
