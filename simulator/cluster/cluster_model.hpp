#pragma once
// One organisation's simulated cluster: nodes with browser pools, the task flow through
// the scheduler, VMs, the autoscaler and the running figures the views read. Not
// thread-safe: the owner serialises access. Deterministic for a given seed and
// sequence of `advance` times; it never reads a clock of its own.

#include <array>
#include <cstdint>
#include <deque>
#include <expected>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/cluster/records.hpp"

namespace tarvel::sim::cluster {

struct ModelEvent {
  std::string type;  // e.g. "task.completed" (stream) or "vm.created" (notifications only)
  nlohmann::json data;
};

// A refused action: an HTTP status and a message for the operator.
struct Refusal {
  int status = 400;
  std::string message;
};
template <typename T>
using Outcome = std::expected<T, Refusal>;

struct TaskQuery {
  std::vector<TaskStatus> statuses;  // empty: all
  std::size_t limit = 50;
  std::string node_id;  // empty: any
  std::string type;     // empty: any
};

struct NodeQuery {
  std::string region;  // exact match; empty: any
  std::optional<NodeStatus> status;
  std::string engine;
};

struct VmCreateRequest {
  std::string credential_id;
  std::string region;
  int count = 1;
  std::string instance_spec;
  std::optional<int> capacity, min_instances, target_idle;
  std::optional<Millis> idle_reap_ms;
};

struct EnrolOutcome {
  std::string vm_id;
  std::string error;  // empty: handed over for deployment
};

struct SpecLimits {
  std::string source;  // "table", "adapter" or "fallback"
  int max = 0, min = 0, target_idle = 0;
  Millis idle_reap_ms = 0;
  std::optional<int> vcpu;
  std::optional<double> mem_gb;
  std::string note;
};

struct CertHealth {
  std::string check_error;
  std::optional<int> days_left;
  std::optional<Millis> not_after;
};

constexpr double kRatePerNodeHour = 0.12;
constexpr Millis kScoreWindow = 15 * kMinute;

// What a new cluster starts with: a named scenario ("demo", "empty", "large"), optionally
// with another number of nodes than the scenario's own.
struct Scenario {
  std::string name;
  std::optional<int> nodes;
  Scenario(const char* scenario_name) : name(scenario_name) {}  // NOLINT: a name is a scenario
  Scenario(std::string scenario_name, std::optional<int> node_count = std::nullopt)
      : name(std::move(scenario_name)), nodes(node_count) {}
};

class ClusterModel {
 public:
  ClusterModel(std::string org_id, const Scenario& scenario, std::uint64_t seed, Millis now);

  // Runs simulated time forward to `now` and returns what happened, in order.
  std::vector<ModelEvent> advance(Millis now);
  Millis now() const { return now_; }
  const std::string& org_id() const { return org_id_; }

  // Run-time controls of the simulator.
  void set_event_rate(double events_per_second) { event_rate_ = events_per_second; }
  double event_rate() const { return event_rate_; }
  // Share of machine deployments that fail (fresh orders in cloud-init, enrolments by timeout).
  void set_provision_failure_rate(double rate) { provision_failure_rate_ = rate; }
  Outcome<std::string> force_failure(const std::string& task_id);

  // ---- tasks
  std::vector<Task> list_tasks(const TaskQuery& query) const;  // newest first, copies
  const Task* find_task(const std::string& id) const;
  // The cluster task executing a business task (also found by its own id).
  const Task* find_by_buyer_task(const std::string& id) const;
  Outcome<Task> retry_task(const std::string& id);
  Outcome<Task> cancel_task(const std::string& id);
  std::size_t task_count() const { return tasks_.size(); }
  std::size_t count_with_status(TaskStatus s) const {
    return by_status_[static_cast<std::size_t>(s)].size();
  }

  // ---- nodes and pools
  const std::map<std::string, Node>& nodes() const { return nodes_; }
  std::vector<const Node*> list_nodes(const NodeQuery& query) const;
  Outcome<Node> drain_node(const std::string& id);
  Outcome<Node> bring_online(const std::string& id);
  // The agent drains its node, upgrades itself while offline and brings the node back.
  Outcome<Node> start_agent_upgrade(const std::string& id);
  Outcome<std::string> delete_node(const std::string& id);
  Outcome<int> destroy_instance(const std::string& node_id, int port);
  // The newest `limit` lines of a node's log after `after` (when given), oldest first: the
  // agent's own log while it can be reached, else the copy it last shipped.
  Outcome<std::vector<LogLine>> node_logs(const std::string& id, std::size_t limit,
                                          std::optional<Millis> after) const;
  // Simulator controls: a node's log pace (nullopt: back to its natural pace), and a node
  // losing its connection to the control plane. The pace answer is the pace now in force.
  Outcome<double> set_node_log_rate(const std::string& id, std::optional<double> lines_per_second);
  Outcome<std::string> lose_heartbeat(const std::string& id);
  const std::deque<UtilSample>& cluster_utilization() const { return cluster_util_; }

  // ---- figures
  const std::map<Millis, TrendBucket>& hourly() const { return hourly_; }
  const std::map<std::string, int>& type_counts() const { return type_counts_; }
  const std::deque<Alert>& alerts() const { return alerts_; }
  const std::map<Millis, double>& daily_cost() const { return daily_cost_; }
  double today_cost() const;
  // Cost of the calendar month so far (UTC).
  double month_cost() const;

  // ---- autoscaling configuration
  const AutoscaleConfig& autoscale() const { return autoscale_; }
  // Applies the fields present in `patch`; fields not sent keep their values. A patch with a
  // value out of range is refused whole.
  Outcome<AutoscaleConfig> update_autoscale(const nlohmann::json& patch);
  // Over the monthly budget with pausing switched on: nothing is dispatched.
  bool budget_paused() const;

  // ---- VMs
  const std::vector<Vm>& vms() const { return vms_; }
  const Vm* find_vm(const std::string& id) const;
  const std::vector<CloudCredential>& credentials() const { return credentials_; }
  Outcome<std::vector<std::string>> create_vms(const VmCreateRequest& request);
  std::vector<EnrolOutcome> enrol_vms(const std::vector<std::string>& ids);
  Outcome<std::string> terminate_vm(const std::string& id);
  Outcome<SpecLimits> spec_limits(const std::string& provider, const std::string& instance_type,
                                  const std::string& credential_id) const;
  // Tunnel certificate operations on the machines.
  Outcome<CertHealth> check_vm_cert(const std::string& id, Millis local_not_after) const;
  Outcome<Millis> refresh_vm_cert(const std::string& id, Millis local_not_after);
  Outcome<std::string> delete_vm_record(const std::string& id);

 private:
  friend class ScenarioSeeder;

  // Task flow.
  Task& add_task(Task task);
  void set_status(Task& task, TaskStatus status);
  Task make_task(Millis at);
  void spawn_arrivals(Millis dt);
  void dispatch_pending();
  void step_active_tasks();
  void finish_task(Task& task, bool success, const std::string& reason);
  void release_instance(Task& task, bool success, bool crashed);
  void requeue(Task& task, const std::string& why);
  // The next attempt: no node, no timings, waiting again.
  void return_to_queue(Task& task);
  void plan_execution(Task& task, const Node& node);
  void record_outcome(const Task& task);
  std::vector<struct NodeStanding> standings(const std::string& marketplace) const;
  // Nodes.
  void step_nodes(Millis dt);
  void step_pool(Node& node);
  void fault_node(Node& node);
  void finish_agent_upgrade(Node& node);
  // Agent logs.
  void log(Node& node, const std::string& level, const std::string& component, std::string message);
  void write_agent_logs(Node& node, Millis dt);
  // What an agent wrote at its natural pace since `from` (a seeded node's history).
  void backfill_agent_logs(Node& node, Millis from);
  void log_connection_lost(Node& node);
  void log_reconnected(Node& node);
  void log_instance_crash(Node& node, const BrowserInstance& instance);
  void log_proxy_trouble(Node& node, const Task& task);
  BrowserInstance& spawn_instance(Node& node, InstanceStatus status);
  Node& register_node(const std::string& region, const std::string& vm_id,
                      const std::string& instance_type);
  void sample_utilization();
  void accrue_cost(Millis dt);
  // VMs, autoscaler, alerts.
  void step_vms();
  // Decides whether the deployment phase now ending fails; marks the machine when it does.
  bool deployment_failed(Vm& vm, std::string_view ending_phase);
  void autoscale_tick();
  // Machines being set up whose node has not registered yet.
  std::size_t nodes_on_the_way() const;
  // Scale-up steps of the autoscaler.
  void order_nodes(int count);
  std::string growth_region() const;
  // Budget warnings and the monthly overage alert, once per day and month.
  void watch_budgets();
  void send_budget_alert(const std::string& level, const std::string& message);
  void raise_alert(const std::string& level, std::string message, std::string link);
  void emit(std::string type, nlohmann::json data);
  std::string next_id(const char* prefix);
  double uniform(double lo, double hi);
  bool chance(double p);

  std::string org_id_;
  std::mt19937_64 rng_;
  Millis now_;
  double event_rate_ = 0;
  double provision_failure_rate_ = 0.05;
  double arrival_credit_ = 0;
  std::uint64_t next_seq_ = 1;
  std::uint64_t id_counter_ = 0;
  std::vector<ModelEvent> pending_events_;

  std::map<std::uint64_t, Task> tasks_;
  std::unordered_map<std::string, std::uint64_t> task_by_id_;
  std::unordered_map<std::string, std::uint64_t> task_by_buyer_id_;
  std::array<std::set<std::uint64_t>, kTaskStatusCount> by_status_;
  std::size_t task_cap_ = 60'000;
  std::map<std::string, std::string> account_affinity_;  // account id -> last node id
  std::deque<Millis> recent_failures_;
  Millis last_burst_alert_ = 0;

  std::map<std::string, Node> nodes_;
  std::deque<UtilSample> cluster_util_;
  Millis next_util_sample_ = 0;
  Millis next_minute_tick_ = 0;
  int node_counter_ = 0;

  std::map<Millis, TrendBucket> hourly_;  // hour start -> counts
  std::map<std::string, int> type_counts_;
  std::deque<Alert> alerts_;
  std::map<Millis, double> daily_cost_;  // day start -> US dollars
  Millis budget_alert_day_ = -1;
  Millis month_alert_start_ = -1;

  AutoscaleConfig autoscale_;
  std::vector<Vm> vms_;
  std::vector<CloudCredential> credentials_;

  // Running batch and chains that new tasks join.
  std::string batch_id_, batch_name_;
  int batch_total_ = 0, batch_left_ = 0, batch_counter_ = 0;
  struct BatchProgress {
    std::string name;
    int total = 0, completed = 0, failed = 0;
  };
  std::map<std::string, BatchProgress> batches_;
  int chain_counter_ = 0;
};

}  // namespace tarvel::sim::cluster
