#pragma once
// The records of one organisation's simulated cluster. Plain data; the model owns the rules.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/cluster/sim_time.hpp"

namespace tarvel::sim::cluster {

enum class TaskStatus : std::uint8_t { Pending, Dispatched, Running, Completed, Failed, Cancelled };
constexpr std::size_t kTaskStatusCount = 6;
std::string_view to_string(TaskStatus status);
std::optional<TaskStatus> parse_task_status(std::string_view text);
inline bool is_active(TaskStatus s) {
  return s == TaskStatus::Dispatched || s == TaskStatus::Running;
}
inline bool is_finished(TaskStatus s) {
  return s == TaskStatus::Completed || s == TaskStatus::Failed || s == TaskStatus::Cancelled;
}

enum class NodeStatus : std::uint8_t { Provisioning, Online, Offline, Draining, Error };
std::string_view to_string(NodeStatus status);
std::optional<NodeStatus> parse_node_status(std::string_view text);

enum class InstanceStatus : std::uint8_t { Starting, Ready, Busy, Crashed, Reaping };
constexpr std::size_t kInstanceStatusCount = 5;
std::string_view to_string(InstanceStatus status);

// The scoring weights the scheduler uses; stored with the autoscaling configuration.
struct Weights {
  double load = 0.4;
  double success = 0.4;
  double latency = 0.1;
  double risk = 0.1;
  double affinity_bonus = 0.15;
};

struct Factors {
  double load = 0;
  double success = 0;
  double latency = 0;
  double risk = 0;
  double affinity = 0;
};

struct Candidate {
  std::string node_id;
  double score = 0;
  bool picked = false;
  Factors factors;
};

struct Decision {
  std::string id;
  std::string picked_node_id;  // empty when rejected
  std::string pick_reason;     // "affinity", "top-score" or "rejected:<key>"
  Millis decided_at = 0;
  std::vector<Candidate> candidates;
  Weights weights;
};

struct Task {
  std::uint64_t seq = 0;  // creation order; the key of every index
  std::string id;
  std::string buyer_task_id;
  std::string type;
  TaskStatus status = TaskStatus::Pending;
  int attempt = 0;
  Millis created_at = 0;
  std::optional<Millis> assigned_at, claimed_at, started_at, completed_at, lease_expires_at;
  std::optional<Millis> duration_ms;
  std::string failure_reason;
  bool fallback_to_desktop = false;
  std::string trace_id;
  std::string marketplace;
  std::string account_id, account_name, account_email;
  std::string node_id, node_name, node_region;
  std::string batch_id, batch_name;
  std::string chain_id, chain_name, chain_step_key;
  std::string target_asin, target_url;
  int instance_port = 0;  // the browser instance working on it while active
  // What this execution will do, drawn when it is dispatched.
  Millis planned_run_ms = 0;
  std::string planned_failure;  // empty: it will succeed
  bool risk_signal = false;
  std::vector<Decision> decisions;  // oldest first
};

struct InstanceProgress {
  std::string phase;  // acquired, navigating, loading, extracting, done, failed
  std::string task_type;
  Millis started_at = 0;
  Millis updated_at = 0;
  std::string url;
  int net_requests = 0;
  std::string note;
};

struct BrowserInstance {
  int port = 0;
  int pid = 0;
  InstanceStatus status = InstanceStatus::Starting;
  Millis status_since = 0;
  std::string task_id;
  std::optional<InstanceProgress> progress;
  int tasks_completed = 0;
  int tasks_failed = 0;
  int restarts = 0;
};

struct LogLine {
  Millis ts = 0;
  std::string level;
  std::string component;
  std::string message;
};

// One finished execution in a node's 15-minute scoring window.
struct ScoreSample {
  Millis at = 0;
  bool success = false;
  bool risk_signal = false;
  Millis latency_ms = 0;
};

struct UtilSample {
  Millis at = 0;
  int active = 0;
  int effective = 0;
  int declared = 0;
};

struct Node {
  std::string id;
  std::string name;
  std::string region;
  std::string engine = "lightpanda";
  std::string agent_version;
  std::string instance_type;
  std::string ws_endpoint;
  std::string vm_id;
  NodeStatus status = NodeStatus::Provisioning;
  std::string admission_reason;
  Millis created_at = 0;
  std::optional<Millis> last_heartbeat_at;
  Millis status_until = 0;  // when a timed state (admission, fault) ends; 0 = not timed
  Millis idle_since = 0;
  // Drained by its own agent for an upgrade: comes back online by itself once upgraded.
  bool upgrading = false;
  std::vector<std::string> allowed_marketplaces;
  // What the agent reported about itself: the text of a JSON object as the document writer
  // writes it. Kept as text, since every node list carries it and it rarely changes.
  std::string capabilities = "{}";
  int declared_max = 6;
  int effective_max = 6;
  int min_instances = 1;
  int target_idle = 1;
  Millis idle_reap_ms = 300'000;
  double system_load = 0.2;
  double mem_pressure = 0.3;
  double base_latency_ms = 4000;
  double failure_bias = 0.05;
  int next_pid = 4100;
  std::vector<BrowserInstance> instances;
  std::deque<LogLine> logs;        // the agent's own ring, oldest first
  std::size_t unshipped_logs = 0;  // newest lines of the ring not yet in the stored copy
  Millis next_log_ship = 0;
  std::optional<double> log_rate;  // lines per second, when the simulator's controls set it
  int reconnect_attempts = 0;      // while the agent cannot reach the control plane
  Millis next_reconnect_at = 0;
  std::deque<ScoreSample> window;
  std::deque<UtilSample> utilization;

  bool live() const { return status != NodeStatus::Error && status != NodeStatus::Offline; }
  int active_tasks() const;
};

struct Vm {
  std::string id;
  std::string name;
  std::string owner_type;  // cluster-node, user, shared-pool, legacy-eip
  std::string status;      // creating, running, active, stopped, error, terminated, deleted
  std::string provision_phase;
  Millis phase_until = 0;  // when the current phase or status ends; 0 = stable
  std::string region;
  std::string public_ip;
  std::string eip_ip;
  Millis created_at = 0;
  std::string provider;
  std::string instance_type;
  std::string instance_id;
  std::string node_id;
  std::string proxy_domain;
  std::string ssh_hint;
  bool has_login_password = false;
  bool enrolled = false;  // an existing machine being turned into a node (no cloud-init)
  std::optional<Millis> cert_not_after;  // the tunnel certificate installed on the machine
  // Pool sizing requested at creation, applied to the node it becomes.
  std::optional<int> capacity, min_instances, target_idle;
  std::optional<Millis> idle_reap_ms;
};

struct CloudCredential {
  std::string id;
  std::string name;
  std::string provider;
  bool is_default = false;
  std::string region;
  std::string masked_access_key;  // only the masked form is ever held
};

struct AutoscaleConfig {
  bool enabled = true;
  std::optional<double> target_drain_minutes = 10;
  std::optional<int> scale_up_queue_depth = 50;
  std::optional<int> min_nodes = 2;
  std::optional<int> max_nodes = 12;
  std::optional<double> scale_down_idle_minutes = 30;
  double daily_budget_usd = 30;
  double monthly_budget_usd = 600;
  double warn_at_pct = 80;
  bool pause_on_overage = false;
  bool alert_email_enabled = false;
  std::optional<std::string> alert_email_to;
  bool alert_webhook_enabled = false;
  std::optional<std::string> alert_webhook_url;
  std::vector<std::string> preferred_regions;
  Weights scoring_weights;
};

struct Alert {
  std::string id;
  std::string level;  // error, warning, info
  std::string message;
  Millis at = 0;
  std::string link;
};

struct TrendBucket {
  int completed = 0;
  int failed = 0;
  int fallback = 0;
};

}  // namespace tarvel::sim::cluster
