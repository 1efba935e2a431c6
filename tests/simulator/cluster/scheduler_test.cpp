/*
 * Checks how a node is chosen for a task: score_factors turns a node's standing into factors,
 * score weighs them into one number, and decide ranks the candidates and picks one that has a free
 * slot. A decision with an empty node id is a rejection, while no decision at all means the task
 * waits. The random generators have fixed seeds, so runs repeat.
 */
#include "simulator/cluster/scheduler.hpp"

#include <gtest/gtest.h>

namespace tarvel::sim::cluster {
namespace {

// An online node with the given load; fields not set here keep the defaults of NodeStanding, so a
// test changes just what it is about.
NodeStanding standing(std::string id, int active, int max, double success = 0.9,
                      double latency = 3000, double risk = 0.0) {
  NodeStanding s;
  s.node_id = std::move(id);
  s.online = true;
  s.active = active;
  s.effective_max = max;
  s.success_rate = success;
  s.avg_latency_ms = latency;
  s.risk_rate = risk;
  return s;
}

TEST(Scheduler, ScoreFollowsTheWeightedRule) {
  const Weights w;
  const Factors f = score_factors(standing("a", 2, 8, 0.9, 3000, 0.1), false, w);
  // Free share of the slots: (8 - 2) / 8 = 0.75.
  EXPECT_DOUBLE_EQ(f.load, 0.75);
  EXPECT_DOUBLE_EQ(f.success, 0.9);
  EXPECT_DOUBLE_EQ(f.latency, 0.9);
  EXPECT_DOUBLE_EQ(f.risk, 0.1);
  EXPECT_DOUBLE_EQ(f.affinity, 0.0);
  // Risk is subtracted while the others add: 0.3 + 0.36 + 0.09 - 0.01 = 0.74.
  EXPECT_NEAR(score(f, w), 0.4 * 0.75 + 0.4 * 0.9 + 0.1 * 0.9 - 0.1 * 0.1, 1e-12);
  EXPECT_DOUBLE_EQ(score_factors(standing("a", 2, 8), true, w).affinity, w.affinity_bonus);
}

TEST(Scheduler, DecisionRecordsEveryCandidateAndPicksTheBestWithASlot) {
  std::mt19937_64 rng(7);
  Weights w;
  // Differs from the default 0.4, so the check on decision->weights proves that the weights passed
  // in are the ones recorded.
  w.load = 0.5;
  // "busy" scores highest but has no free slot; "idle" wins.
  const std::vector<NodeStanding> nodes = {standing("slow", 1, 6, 0.7, 20000),
                                           standing("busy", 6, 6, 1.0, 100),
                                           standing("idle", 0, 6, 0.95, 2000)};
  const auto decision = decide(nodes, "", w, 1234, "dd-1", rng);
  ASSERT_TRUE(decision);
  EXPECT_EQ(decision->id, "dd-1");
  EXPECT_EQ(decision->decided_at, 1234);
  EXPECT_EQ(decision->picked_node_id, "idle");
  EXPECT_EQ(decision->pick_reason, "top-score");
  EXPECT_DOUBLE_EQ(decision->weights.load, 0.5);
  ASSERT_EQ(decision->candidates.size(), 3U);
  int picked = 0;
  for (std::size_t i = 0; i < decision->candidates.size(); ++i) {
    const auto& c = decision->candidates[i];
    picked += c.picked ? 1 : 0;
    EXPECT_EQ(c.picked, c.node_id == "idle");
    EXPECT_NEAR(c.score, score(c.factors, w), 1e-12);
    if (i > 0) {
      // Candidates come back ordered by score, highest first, whether picked or not.
      EXPECT_GE(decision->candidates[i - 1].score, c.score);
    }
  }
  EXPECT_EQ(picked, 1);
}

TEST(Scheduler, AffinityIsNamedOnlyWhenItChangesTheChoice) {
  std::mt19937_64 rng(1);
  const Weights w;
  // With equal success and latency only load separates them: "b" has 5/6 of its slots free, so it
  // trails by 0.4 / 6, about 0.067, and the bonus must exceed that.
  const std::vector<NodeStanding> nodes = {standing("a", 0, 6, 0.95), standing("b", 1, 6, 0.95)};
  // "b" is slightly worse on load; the affinity bonus lifts it above "a".
  const auto by_affinity = decide(nodes, "b", w, 0, "d", rng);
  ASSERT_TRUE(by_affinity);
  EXPECT_EQ(by_affinity->picked_node_id, "b");
  EXPECT_EQ(by_affinity->pick_reason, "affinity");
  // The best node anyway: the reason stays "top-score".
  const auto anyway = decide(nodes, "a", w, 0, "d", rng);
  ASSERT_TRUE(anyway);
  EXPECT_EQ(anyway->picked_node_id, "a");
  EXPECT_EQ(anyway->pick_reason, "top-score");
}

TEST(Scheduler, RejectsOrWaitsWhenNoNodeCanTakeTheTask) {
  std::mt19937_64 rng(1);
  NodeStanding offline = standing("off", 0, 6);
  offline.online = false;
  NodeStanding elsewhere = standing("jp-only", 0, 6);
  elsewhere.serves_marketplace = false;
  struct Case {
    const char* name;
    std::vector<NodeStanding> nodes;
    std::optional<std::string> reason;  // none: the task waits
  };
  // A full node may free a slot later, so the task waits; with no online node, or none for the
  // marketplace, it is rejected at once.
  const std::vector<Case> cases = {
      {"no nodes", {}, "rejected:no-cluster-nodes"},
      {"only offline", {offline}, "rejected:no-cluster-nodes"},
      {"wrong marketplace", {elsewhere}, "rejected:no-marketplace-node"},
      {"all full", {standing("full", 6, 6)}, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto decision = decide(c.nodes, "", Weights{}, 0, "d", rng);
    ASSERT_EQ(decision.has_value(), c.reason.has_value()) << c.name;
    if (decision) {
      EXPECT_EQ(decision->pick_reason, *c.reason) << c.name;
      EXPECT_TRUE(decision->picked_node_id.empty()) << c.name;
    }
  }
}

TEST(Scheduler, LargeClustersAreSampledButKeepTheAffinityNode) {
  std::mt19937_64 rng(3);
  std::vector<NodeStanding> nodes;
  // The 200 nodes are identical, so nothing but the affinity bonus can put n150 first, and a
  // purely random sample could have left it out.
  for (int i = 0; i < 200; ++i)
    nodes.push_back(standing("n" + std::to_string(i), 0, 6));
  const auto decision = decide(nodes, "n150", Weights{}, 0, "d", rng);
  ASSERT_TRUE(decision);
  EXPECT_EQ(decision->candidates.size(), kMaxCandidates);
  EXPECT_EQ(decision->picked_node_id, "n150");
}

}  // namespace
}  // namespace tarvel::sim::cluster
