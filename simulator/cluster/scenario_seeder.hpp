#pragma once
// Fills a new model with the starting state of a named scenario: "demo" (a lively
// mid-sized cluster with a day of history), "empty" (no nodes, no tasks) or "large"
// (1,000 nodes and 50,000 tasks). Either of the first and last can start with another number
// of nodes; the autoscaler's bounds and the budgets follow it.

#include <string>

namespace tarvel::sim::cluster {

class ClusterModel;
struct Scenario;
struct Node;

class ScenarioSeeder {
 public:
  explicit ScenarioSeeder(ClusterModel& model) : model_(model) {}
  void seed(const Scenario& scenario);

 private:
  void seed_credentials();
  void seed_nodes(int count, bool with_odd_states);
  void seed_other_vms();
  void seed_history(int tasks);
  void seed_costs(int nodes);
  void seed_utilization();
  void seed_logs(Node& node);

  ClusterModel& model_;
};

}  // namespace tarvel::sim::cluster
