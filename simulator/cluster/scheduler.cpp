/*
 * Picks a node for one task by scoring a bounded set of candidates. score_factors turns a node's
 * standing into factors, score weighs them, and decide filters, samples and compares. decide has
 * three outcomes that callers must tell apart: a decision with a picked node, a decision with an
 * empty picked_node_id and a rejection reason, and nullopt when all candidates are full.
 */
#include "simulator/cluster/scheduler.hpp"

#include <algorithm>
#include <utility>

namespace tarvel::sim::cluster {

Factors score_factors(const NodeStanding& node, bool affinity, const Weights& weights) {
  Factors f;
  // A double of at least 1, so the division below keeps its fraction and can't divide by zero. 3
  // active of 6 gives 0.5.
  const double max = std::max(node.effective_max, 1);
  f.load = std::clamp(1.0 - node.active / max, 0.0, 1.0);
  // A node without history is neither rewarded nor punished: assume a fair record.
  f.success = node.success_rate.value_or(0.9);
  f.latency =
      1.0 -
      std::clamp(node.avg_latency_ms.value_or(kLatencyCeilingMs / 4) / kLatencyCeilingMs, 0.0, 1.0);
  f.risk = node.risk_rate.value_or(0.0);
  f.affinity = affinity ? weights.affinity_bonus : 0.0;
  return f;
}

// The affinity factor already is the bonus, so it takes no weight. With the default weights an
// idle node without history scores 0.4 + 0.36 + 0.075 = 0.835, or 0.985 with affinity.
double score(const Factors& f, const Weights& w) {
  return w.load * f.load + w.success * f.success + w.latency * f.latency - w.risk * f.risk +
         f.affinity;
}

std::optional<Decision> decide(const std::vector<NodeStanding>& nodes,
                               const std::string& affinity_node, const Weights& weights, Millis now,
                               std::string decision_id, std::mt19937_64& rng) {
  Decision decision;
  decision.id = std::move(decision_id);
  decision.decided_at = now;
  decision.weights = weights;

  std::vector<std::size_t> eligible;
  bool any_online = false;
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (!nodes[i].online)
      continue;
    any_online = true;
    if (nodes[i].serves_marketplace)
      eligible.push_back(i);
  }
  if (!any_online || eligible.empty()) {
    decision.pick_reason =
        any_online ? "rejected:no-marketplace-node" : "rejected:no-cluster-nodes";
    return decision;
  }

  // Sample the candidates, keeping the affinity node in the set when it is eligible.
  if (eligible.size() > kMaxCandidates) {
    const auto affinity_pos = std::find_if(eligible.begin(), eligible.end(), [&](std::size_t i) {
      return nodes[i].node_id == affinity_node;
    });
    if (affinity_pos != eligible.end())
      std::iter_swap(eligible.begin(), affinity_pos);
    // With the affinity node parked in slot 0, the shuffle starts at 1 and can't displace it. Only
    // the slots that are kept get shuffled.
    const std::size_t first = affinity_pos != eligible.end() ? 1 : 0;
    for (std::size_t i = first; i < kMaxCandidates; ++i) {
      std::uniform_int_distribution<std::size_t> pick(i, eligible.size() - 1);
      std::swap(eligible[i], eligible[pick(rng)]);
    }
    eligible.resize(kMaxCandidates);
  }

  std::optional<std::size_t> best;
  std::optional<std::size_t> best_without_affinity;
  double best_plain_score = 0;
  for (const std::size_t i : eligible) {
    const NodeStanding& node = nodes[i];
    Candidate candidate;
    candidate.node_id = node.node_id;
    candidate.factors =
        score_factors(node, !affinity_node.empty() && node.node_id == affinity_node, weights);
    candidate.score = score(candidate.factors, weights);
    const bool has_slot = node.active < node.effective_max;
    decision.candidates.push_back(candidate);
    const std::size_t index = decision.candidates.size() - 1;
    // A full node stays listed with its score but can't win.
    if (!has_slot)
      continue;
    if (!best || candidate.score > decision.candidates[*best].score)
      best = index;
    // A second winner is tracked without the bonus to tell whether affinity changed the result:
    // 0.80 plus 0.15 beats 0.85, so the reason is "affinity"; at 0.90 the node would have won
    // anyway.
    const double plain = candidate.score - candidate.factors.affinity;
    if (!best_without_affinity || plain > best_plain_score) {
      best_without_affinity = index;
      best_plain_score = plain;
    }
  }
  if (!best)
    return std::nullopt;

  Candidate& picked = decision.candidates[*best];
  picked.picked = true;
  decision.picked_node_id = picked.node_id;
  decision.pick_reason =
      picked.factors.affinity > 0 && best != best_without_affinity ? "affinity" : "top-score";
  // Sorting comes last because best and picked refer to positions in the unsorted list.
  std::stable_sort(decision.candidates.begin(), decision.candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
  return decision;
}

}  // namespace tarvel::sim::cluster
