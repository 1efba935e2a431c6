// Nodes, their browser pools, agent logs, faults, utilisation and cost.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "simulator/cluster/catalog.hpp"
#include "simulator/cluster/cluster_model.hpp"
#include "simulator/cluster/instance_ports.hpp"

namespace tarvel::sim::cluster {
namespace {

constexpr Millis kHeartbeatEvery = 10 * kSecond;
constexpr Millis kStartupTime = 1500;
constexpr Millis kCrashedLinger = 3 * kSecond;
constexpr Millis kReapTime = 2 * kSecond;
// Both rings are capped by number of samples, 1,440 for the cluster and 360 for a node, so the
// time they span depends on how often sample_utilization runs.
constexpr std::size_t kUtilRing = std::size_t{24} * 60;
constexpr std::size_t kNodeUtilRing = std::size_t{6} * 60;
// Expected events per node and hour. step_nodes scales them by the slice length, so a slice of one
// second has a fault chance of 0.15 / 3600, about 0.00004.
constexpr double kFaultsPerNodeHour = 0.15;
constexpr double kUpgradesPerNodeHour = 0.2;
constexpr Millis kUpgradeMin = 30 * kSecond;
constexpr Millis kUpgradeMax = 90 * kSecond;

}  // namespace

// Adds an instance on the lowest free port, without checking capacity; that is up to the caller.
// The returned reference points into the node's vector and is invalid after the next insertion or
// removal there.
BrowserInstance& ClusterModel::spawn_instance(Node& node, InstanceStatus status) {
  BrowserInstance instance;
  instance.pid = node.next_pid++;
  instance.status = status;
  instance.status_since = now_;
  return *insert_at_lowest_free_port(node.instances, std::move(instance));
}

Node& ClusterModel::register_node(const std::string& region, const std::string& vm_id,
                                  const std::string& instance_type) {
  // A region missing from the catalogue keeps its own code as the short name.
  std::string short_name = region;
  for (const auto& known : catalog::kRegions) {
    if (known.code == region)
      short_name = std::string(known.short_name);
  }
  ++node_counter_;
  char name[64];
  (void)std::snprintf(name, sizeof name, "edge-%s-%02d", short_name.c_str(), node_counter_);
  Node node;
  node.id = next_id("node");
  node.name = name;
  node.region = region;
  node.vm_id = vm_id;
  node.instance_type = instance_type;
  // Spreads nodes over three versions: the first gets 1.8.3, the second 1.8.4, the third 1.8.2,
  // and so on round.
  node.agent_version = "1.8." + std::to_string(2 + node_counter_ % 3);
  node.ws_endpoint = "wss://" + node.name + ".nodes.tarvel.example:7443/agent";
  node.created_at = now_;
  node.last_heartbeat_at = now_;
  node.status = NodeStatus::Provisioning;
  node.admission_reason = "自检进行中: 数据链路 + 实例就绪";
  // step_nodes admits the node once this time has passed. A value of 0 means no timer is running,
  // and such a node would stay in provisioning.
  node.status_until = now_ + static_cast<Millis>(uniform(20, 45) * kSecond);
  const bool large = instance_type.find("xlarge") != std::string::npos;
  node.declared_max = node.effective_max = large ? 8 : 6;
  node.min_instances = 1;
  node.target_idle = 1;
  node.base_latency_ms = uniform(2500, 6000);
  node.failure_bias = uniform(0.0, 0.06);
  node.system_load = uniform(0.1, 0.3);
  node.mem_pressure = uniform(0.2, 0.45);
  const nlohmann::json reported = {{"engine", "lightpanda"},
                                   {"maxInstances", node.declared_max},
                                   {"cpu", {{"cores", large ? 4 : 2}, {"arch", "x86_64"}}},
                                   {"memGb", large ? 16 : 8},
                                   {"stealth", true},
                                   {"cookieInjection", true}};
  node.capabilities = reported.dump();
  // The key is copied from the id before the node is moved, as a pair builds its first member
  // first. From here on only the stored node may be used; the local one has been moved from.
  Node& stored = nodes_.emplace(node.id, std::move(node)).first->second;
  log(stored, "info", "ws_client", "agent registered, awaiting admission");
  return stored;
}

// Takes a node down for one to three minutes, failing the tasks it was running. step_nodes brings
// it back when the timer ends.
void ClusterModel::fault_node(Node& node) {
  node.status = NodeStatus::Error;
  node.status_until = now_ + static_cast<Millis>(uniform(60, 180) * kSecond);
  log_connection_lost(node);
  // Loops over a copy, so finish_task may change the node's own instances without invalidating the
  // loop. The pool is cleared only afterwards, because the instances hold the ids of the tasks to
  // fail.
  for (const auto& instance : std::vector<BrowserInstance>(node.instances)) {
    if (instance.task_id.empty())
      continue;
    if (const auto found = task_by_id_.find(instance.task_id); found != task_by_id_.end()) {
      finish_task(tasks_.at(found->second), false, std::string(catalog::kHeartbeatLost));
    }
  }
  node.instances.clear();
  raise_alert("error", "节点 " + node.name + " 心跳超时", "/nodes");
  emit("node.offline",
       {{"nodeId", node.id}, {"message", "节点 " + node.name + " 心跳超时,已离线"}});
}

// Advances each node by one slice: at most one case of the state switch, then logs, then load,
// capacity and pool for live nodes. Capacity is settled before step_pool runs, so a shrink takes
// effect in the same slice.
void ClusterModel::step_nodes(Millis dt) {
  const double hours = static_cast<double>(dt) / static_cast<double>(kHour);
  for (auto& [id, node] : nodes_) {
    switch (node.status) {
      case NodeStatus::Provisioning:
        if (node.status_until != 0 && now_ >= node.status_until) {
          node.status = NodeStatus::Online;
          node.admission_reason.clear();
          node.status_until = 0;
          node.idle_since = now_;
          log(node, "info", "ws_client", "admission passed, node online");
        }
        break;
      case NodeStatus::Error:
        if (node.status_until != 0 && now_ >= node.status_until) {
          node.status = NodeStatus::Online;
          node.status_until = 0;
          node.idle_since = now_;
          log_reconnected(node);
        }
        break;
      case NodeStatus::Online:
        // The upgrade is drawn only when no fault occurred, so one slice cannot start both.
        if (chance(kFaultsPerNodeHour * hours)) {
          fault_node(node);
        } else if (chance(kUpgradesPerNodeHour * hours)) {
          node.status = NodeStatus::Draining;
          node.upgrading = true;
          log(node, "info", "ws_client", "agent upgrade available, draining");
        }
        break;
      case NodeStatus::Draining:
        // A draining node keeps its instances until the last task ends; only then is the pool
        // cleared and the node taken offline.
        if (node.active_tasks() == 0) {
          node.status = NodeStatus::Offline;
          node.instances.clear();
          // Only an upgrade gets a return time. After an operator's drain the node stays offline
          // until bring_online is called.
          if (node.upgrading) {
            node.status_until =
                now_ + static_cast<Millis>(uniform(static_cast<double>(kUpgradeMin),
                                                   static_cast<double>(kUpgradeMax)));
          }
          log(node, "info", "ws_client", "drain complete, node offline");
          emit("node.offline",
               {{"nodeId", node.id}, {"message", "节点 " + node.name + " 已排空并下线"}});
        }
        break;
      case NodeStatus::Offline:
        if (node.upgrading && node.status_until != 0 && now_ >= node.status_until) {
          finish_agent_upgrade(node);
        }
        break;
    }
    write_agent_logs(node, dt);
    if (!node.live())
      continue;
    if (!node.last_heartbeat_at || now_ - *node.last_heartbeat_at >= kHeartbeatEvery)
      node.last_heartbeat_at = now_;
    // Load follows the work; memory drifts, and the agent sheds capacity under pressure.
    const double busy = static_cast<double>(node.active_tasks()) /
                        static_cast<double>(std::max(node.declared_max, 1));
    // Moves 15% of the way towards a target set by the work, plus a little noise. With 4 of 8
    // slots busy the target is 0.15 + 0.8 * 0.5 = 0.55, so a load of 0.20 becomes 0.2525 before
    // noise.
    node.system_load = std::clamp(
        0.85 * node.system_load + 0.15 * (0.15 + 0.8 * busy) + uniform(-0.02, 0.02), 0.0, 1.0);
    // The drift is neutral at half load: a full node gains 0.002 a step on average and an idle one
    // loses as much.
    node.mem_pressure =
        std::clamp(node.mem_pressure + uniform(-0.012, 0.012) + (busy - 0.5) * 0.004, 0.1, 0.97);
    // A node declared at 6 runs 5 instances from a pressure of 0.8 and 4 from 0.9. At least one is
    // kept, so a small node can still work.
    const int shed = node.mem_pressure >= 0.9 ? 2 : node.mem_pressure >= 0.8 ? 1 : 0;
    const int effective = std::max(1, node.declared_max - shed);
    if (effective != node.effective_max) {
      log(node, "warn", "collectors",
          "pool capacity " + std::to_string(node.effective_max) + " -> " +
              std::to_string(effective) + " (memory pressure)");
      node.effective_max = effective;
    }
    step_pool(node);
    // Samples are expected oldest first; the loop stops at the first one still inside the scoring
    // window.
    while (!node.window.empty() && node.window.front().at < now_ - kScoreWindow) {
      node.window.pop_front();
    }
  }
}

// Works in a fixed order: age the instances, remove the finished ones, shrink to capacity, then
// refill to the minimum. Removing first keeps expired instances out of the capacity count.
void ClusterModel::step_pool(Node& node) {
  int idle = 0;
  for (auto& instance : node.instances) {
    switch (instance.status) {
      case InstanceStatus::Starting:
        if (now_ - instance.status_since >= kStartupTime) {
          instance.status = InstanceStatus::Ready;
          instance.status_since = now_;
        }
        break;
      case InstanceStatus::Ready:
        // Counts ready instances in port order, so the lowest ports are kept. With a target of 1
        // and three ready, the second and third may be reaped once they have been ready long
        // enough.
        ++idle;
        if (idle > node.target_idle && now_ - instance.status_since >= node.idle_reap_ms &&
            static_cast<int>(node.instances.size()) > node.min_instances) {
          instance.status = InstanceStatus::Reaping;
          instance.status_since = now_;
          log(node, "debug", "engine", "reaping idle instance :" + std::to_string(instance.port));
        }
        break;
      case InstanceStatus::Busy:
      case InstanceStatus::Crashed:
      case InstanceStatus::Reaping:
        break;
    }
  }
  // Crashed and reaping instances stay listed for a few seconds before they go. The removal keeps
  // the remaining order, which the port search in spawn_instance depends on.
  std::erase_if(node.instances, [&](const BrowserInstance& i) {
    return (i.status == InstanceStatus::Crashed && now_ - i.status_since >= kCrashedLinger) ||
           (i.status == InstanceStatus::Reaping && now_ - i.status_since >= kReapTime);
  });
  // Over capacity after shrinking: reap idle instances first.
  int spawned = static_cast<int>(node.instances.size());
  for (auto& instance : node.instances) {
    if (spawned <= node.effective_max)
      break;
    // Busy instances are passed over, so six busy ones under a capacity of five stay until their
    // tasks end.
    if (instance.status == InstanceStatus::Ready || instance.status == InstanceStatus::Starting) {
      instance.status = InstanceStatus::Reaping;
      instance.status_since = now_;
      --spawned;
    }
  }
  // A draining node is not refilled, or it would keep getting new browsers while emptying.
  if (node.status != NodeStatus::Online)
    return;
  const auto alive = std::count_if(node.instances.begin(), node.instances.end(), [](const auto& i) {
    return i.status != InstanceStatus::Crashed && i.status != InstanceStatus::Reaping;
  });
  // The difference is signed: a minimum of 1 with three alive gives -2 and nothing is spawned.
  for (auto missing = node.min_instances - alive; missing > 0; --missing) {
    spawn_instance(node, InstanceStatus::Starting);
  }
}

// Records one sample per online or draining node and their sum for the cluster. Other nodes add
// neither work nor capacity, and the cluster sample is stored even when all sums are zero, so its
// timeline has no gaps.
void ClusterModel::sample_utilization() {
  UtilSample total{now_, 0, 0, 0};
  for (auto& [id, node] : nodes_) {
    if (node.status != NodeStatus::Online && node.status != NodeStatus::Draining)
      continue;
    const UtilSample sample{now_, node.active_tasks(), node.effective_max, node.declared_max};
    node.utilization.push_back(sample);
    while (node.utilization.size() > kNodeUtilRing)
      node.utilization.pop_front();
    total.active += sample.active;
    total.effective += sample.effective;
    total.declared += sample.declared;
  }
  cluster_util_.push_back(total);
  while (cluster_util_.size() > kUtilRing)
    cluster_util_.pop_front();
}

void ClusterModel::accrue_cost(Millis dt) {
  // Nodes being provisioned or in error are billed too; only offline ones are free.
  const auto billable = std::count_if(nodes_.begin(), nodes_.end(), [](const auto& entry) {
    return entry.second.status != NodeStatus::Offline;
  });
  // The whole slice goes to the day that now_ falls in, and the day's entry starts at zero on
  // first use. Ten billable nodes over half an hour add five node-hours.
  daily_cost_[floor_to(now_, kDay)] += static_cast<double>(billable) * kRatePerNodeHour *
                                       static_cast<double>(dt) / static_cast<double>(kHour);
  while (daily_cost_.size() > 31)
    daily_cost_.erase(daily_cost_.begin());
}

double ClusterModel::today_cost() const {
  const auto found = daily_cost_.find(floor_to(now_, kDay));
  return found == daily_cost_.end() ? 0.0 : found->second;
}

// Newest first, with the oldest dropped beyond ten.
void ClusterModel::raise_alert(const std::string& level, std::string message, std::string link) {
  alerts_.push_front({next_id("al"), level, std::move(message), now_, std::move(link)});
  while (alerts_.size() > 10)
    alerts_.pop_back();
}

// ---------------------------------------------------------------- node queries and actions

std::vector<const Node*> ClusterModel::list_nodes(const NodeQuery& query) const {
  // The result points into nodes_, so it must be used before a node is removed. Empty query fields
  // match everything.
  std::vector<const Node*> out;
  for (const auto& [id, node] : nodes_) {
    if (!query.region.empty() && node.region != query.region)
      continue;
    if (query.status && node.status != *query.status)
      continue;
    if (!query.engine.empty() && node.engine != query.engine)
      continue;
    out.push_back(&node);
  }
  // Stable, readable order: by region, then name.
  std::sort(out.begin(), out.end(), [](const Node* a, const Node* b) {
    // Names compare as text: two-digit padding keeps 09 before 10, but number 100 sorts before 99.
    return std::tie(a->region, a->name) < std::tie(b->region, b->name);
  });
  return out;
}

Outcome<Node> ClusterModel::drain_node(const std::string& id) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  Node& node = found->second;
  if (node.status != NodeStatus::Online) {
    return std::unexpected(Refusal{
        409, "只有在线节点可以排空 (当前状态 " + std::string(to_string(node.status)) + ")"});
  }
  node.status = NodeStatus::Draining;
  // Marks this as a lasting drain, so step_nodes sets no return time.
  node.upgrading = false;
  log(node, "warn", "ws_client", "drain requested by operator");
  return node;
}

// Only starts the drain, with the same state as an upgrade drawn at random. step_nodes then
// empties the node, waits out the upgrade time and calls finish_agent_upgrade.
Outcome<Node> ClusterModel::start_agent_upgrade(const std::string& id) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  Node& node = found->second;
  if (node.status != NodeStatus::Online) {
    return std::unexpected(Refusal{
        409, "只有在线节点可以升级 agent (当前状态 " + std::string(to_string(node.status)) + ")"});
  }
  node.status = NodeStatus::Draining;
  node.upgrading = true;
  log(node, "info", "ws_client", "agent upgrade available, draining");
  return node;
}

void ClusterModel::finish_agent_upgrade(Node& node) {
  // "1.8.3" becomes "1.8.4": the last number counts the upgrades.
  const auto dot = node.agent_version.rfind('.');
  // Only the text after the last dot is parsed and there is no carry, so "1.8.9" becomes "1.8.10".
  // A version without a dot or a number there is left as it is, and the node still comes online.
  if (dot != std::string::npos) {
    int patch = 0;
    const auto* first = node.agent_version.data() + dot + 1;
    const auto* last = node.agent_version.data() + node.agent_version.size();
    if (std::from_chars(first, last, patch).ec == std::errc{})
      node.agent_version = node.agent_version.substr(0, dot + 1) + std::to_string(patch + 1);
  }
  node.status = NodeStatus::Online;
  node.status_until = 0;
  node.upgrading = false;
  node.idle_since = now_;
  node.last_heartbeat_at = now_;
  log(node, "info", "ws_client", "agent upgraded to " + node.agent_version + ", node online");
}

Outcome<Node> ClusterModel::bring_online(const std::string& id) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  Node& node = found->second;
  // Accepting a draining node lets an operator cancel a drain or an upgrade; its running tasks
  // keep their instances, since those are cleared only when the drain completes. Nodes in
  // provisioning or error are refused, as their own timers bring them online.
  if (node.status != NodeStatus::Offline && node.status != NodeStatus::Draining) {
    return std::unexpected(Refusal{409, "只有离线或排空中的节点可以上线 (当前状态 " +
                                            std::string(to_string(node.status)) + ")"});
  }
  node.status = NodeStatus::Online;
  node.status_until = 0;
  node.upgrading = false;
  node.idle_since = now_;
  node.last_heartbeat_at = now_;
  log(node, "info", "ws_client", "brought online by operator");
  return node;
}

// Running tasks are requeued rather than failed, unlike in fault_node, and this happens while the
// node still exists. The id is read again after the erase, so it must not refer to the node's own
// id string.
Outcome<std::string> ClusterModel::delete_node(const std::string& id) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  for (const auto& instance : std::vector<BrowserInstance>(found->second.instances)) {
    if (const auto task = task_by_id_.find(instance.task_id); task != task_by_id_.end()) {
      requeue(tasks_.at(task->second), "node deleted");
    }
  }
  // The machine record outlives the node and only loses its link to it.
  for (auto& vm : vms_) {
    if (vm.node_id == id)
      vm.node_id.clear();
  }
  nodes_.erase(found);
  return id;
}

Outcome<int> ClusterModel::destroy_instance(const std::string& node_id, int port) {
  const auto found = nodes_.find(node_id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + node_id});
  Node& node = found->second;
  const auto instance = std::find_if(node.instances.begin(), node.instances.end(),
                                     [&](const BrowserInstance& i) { return i.port == port; });
  if (instance == node.instances.end()) {
    return std::unexpected(Refusal{404, "实例不存在: :" + std::to_string(port)});
  }
  // Copied before the requeue, which may change the instance. For the same reason the removal
  // below searches by port again instead of using the iterator.
  const std::string task_id = instance->task_id;
  if (const auto task = task_by_id_.find(task_id); task != task_by_id_.end()) {
    requeue(tasks_.at(task->second), "browser instance destroyed by operator");
  }
  std::erase_if(node.instances, [&](const BrowserInstance& i) { return i.port == port; });
  log(node, "warn", "engine", "instance :" + std::to_string(port) + " destroyed by operator");
  // The replacement takes the lowest free port, often the one just freed: with 9222 to 9224 in
  // use, destroying 9223 puts the new instance on 9223. Nodes in other states get none.
  if (node.status == NodeStatus::Online)
    spawn_instance(node, InstanceStatus::Starting);
  return port;
}

}  // namespace tarvel::sim::cluster
