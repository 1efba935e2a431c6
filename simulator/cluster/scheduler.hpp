#pragma once
// Node scoring and dispatch decisions. Pure functions over a view of the nodes, so the
// rule can be checked without a running cluster.

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "simulator/cluster/records.hpp"

namespace tarvel::sim::cluster {

// What the scheduler knows of one node at decision time.
struct NodeStanding {
  std::string node_id;
  bool online = false;
  bool serves_marketplace = true;
  int active = 0;
  int effective_max = 0;
  std::optional<double> success_rate;  // none: no history in the window
  std::optional<double> avg_latency_ms;
  std::optional<double> risk_rate;
};

// Latency above this counts as fully slow.
constexpr double kLatencyCeilingMs = 30'000;
// At most this many nodes are scored per decision; larger clusters are sampled.
constexpr std::size_t kMaxCandidates = 8;

Factors score_factors(const NodeStanding& node, bool affinity, const Weights& weights);
double score(const Factors& factors, const Weights& weights);

// Decides where a task goes. Returns no value when online nodes exist that serve the
// task's marketplace but none has a free slot: the task waits for the next round.
// `affinity_node` is the node the task's account last ran on (empty: none).
std::optional<Decision> decide(const std::vector<NodeStanding>& nodes,
                               const std::string& affinity_node, const Weights& weights, Millis now,
                               std::string decision_id, std::mt19937_64& rng);

}  // namespace tarvel::sim::cluster
