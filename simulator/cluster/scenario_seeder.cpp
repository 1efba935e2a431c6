/*
 * Writes straight into the model's containers, so that records which would otherwise build up over
 * days exist at once, dated back from now_. Nodes and their machines come first, because history
 * and utilization only use nodes that are online by then. Direct draws from rng_ share one
 * sequence, so adding or moving one changes the values drawn after it. Within the history, each
 * task goes through the real scheduler function and leaves its account's affinity behind for the
 * tasks that follow.
 */
#include "simulator/cluster/scenario_seeder.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/cluster/catalog.hpp"
#include "simulator/cluster/cluster_model.hpp"
#include "simulator/cluster/scheduler.hpp"

namespace tarvel::sim::cluster {

void ScenarioSeeder::seed(const Scenario& scenario) {
  // Runs before the early return, so an empty cluster has credentials too. A name other than
  // "empty" or "large" gets the smaller set-up, with 8 nodes unless the scenario gives a number.
  seed_credentials();
  if (scenario.name == "empty")
    return;
  const bool large = scenario.name == "large";
  const int nodes = scenario.nodes.value_or(large ? 1000 : 8);
  if (large || scenario.nodes) {
    // The autoscaler keeps a cluster of this size where it is, and the budgets pay for it.
    auto& config = model_.autoscale_;
    // For 1,000 nodes this gives 800 to 1,200 nodes and budgets of 4,000 a day and 100,000 a
    // month. The max calls only ever raise a configured value: with 3 nodes, max_nodes stays at
    // its default of 12 while min_nodes becomes 2. max_nodes must hold a value here, since it is
    // dereferenced.
    config.min_nodes = nodes * 4 / 5;
    config.max_nodes = std::max(*config.max_nodes, nodes * 6 / 5);
    config.daily_budget_usd = std::max(config.daily_budget_usd, 4.0 * nodes);
    config.monthly_budget_usd = std::max(config.monthly_budget_usd, 100.0 * nodes);
  }
  model_.event_rate_ = large ? 20 : 1.2;
  seed_nodes(nodes, true);
  seed_other_vms();
  seed_history(large ? 50'000 : 900);
  seed_costs(nodes);
  seed_utilization();
  model_.raise_alert("info", "autoscaler 已按 preferredRegions 更新区域权重", "/scaling/regions");
  // Backdates the entry at the front of the list, so this has to follow raise_alert directly.
  model_.alerts_.front().at -= 3 * kHour;
}

void ScenarioSeeder::seed_credentials() {
  // Assigning replaces the whole list. One entry is the default, and the keys are given in masked
  // form only.
  model_.credentials_ = {
      {"cred-aws-main", "AWS 主账号", "aws", true, "us-east-1", "AKIA••••••••3Q7X"},
      {"cred-aliyun-hz", "阿里云 杭州", "aliyun", false, "cn-hangzhou", "LTAI••••••••k9Pm"},
      {"cred-mock", "Mock 沙箱", "mock", false, "mock-region", "MOCK••••••••0000"},
  };
}

// Each pass builds a machine and the node running on it, then links them in both directions. The
// odd states are applied afterwards, over nodes that were first set up as online.
void ScenarioSeeder::seed_nodes(int count, bool with_odd_states) {
  ClusterModel& m = model_;
  const Millis now = m.now_;
  // Regions weighted towards the marketplaces served most.
  static constexpr std::array<std::size_t, 8> kRegionCycle = {0, 0, 1, 3, 2, 0, 3, 1};
  for (int i = 0; i < count; ++i) {
    // Region and instance type depend only on i, not on chance. Out of every eight nodes three
    // land in region 0, two each in regions 1 and 3, and one in region 2.
    const auto& region =
        catalog::kRegions[kRegionCycle[static_cast<std::size_t>(i) % kRegionCycle.size()]];
    const std::string type(
        catalog::kInstanceTypes[static_cast<std::size_t>(i) % catalog::kInstanceTypes.size()]);
    Vm vm;
    vm.id = m.next_id("vm");
    vm.owner_type = "cluster-node";
    vm.status = "running";
    vm.provision_phase = "ready";
    vm.region = std::string(region.code);
    // The age is a fraction of days between 3 and 40, multiplied as a double and cut to whole
    // milliseconds only at the end.
    vm.created_at = now - static_cast<Millis>(m.uniform(3, 40) * static_cast<double>(kDay));
    vm.provider = "aws";
    vm.instance_type = type;
    char text[64];
    (void)std::snprintf(text, sizeof text, "i-0%016llx", static_cast<unsigned long long>(m.rng_()));
    vm.instance_id = text;
    (void)std::snprintf(text, sizeof text, "54.%d.%d.%d", 20 + i / 250 % 200, i % 250 + 1,
                        static_cast<int>(m.rng_() % 250 + 1));
    vm.public_ip = text;
    vm.has_login_password = true;
    vm.proxy_domain = vm.id + ".tunnel.tarvel.example";
    vm.cert_not_after = now + static_cast<Millis>(m.uniform(5, 80) * static_cast<double>(kDay));
    vm.ssh_hint = "ssh -i ~/.ssh/tarvel-cluster.pem ubuntu@" + vm.public_ip;

    // The node needs the machine's id, so the machine is filled in first. The assignments below
    // then overwrite the admission state, and the node starts out online with no timed state
    // pending.
    Node& node = m.register_node(vm.region, vm.id, type);
    node.created_at = vm.created_at + 10 * kMinute;
    node.status = NodeStatus::Online;
    node.admission_reason.clear();
    node.status_until = 0;
    node.idle_since = now;
    // Cleared before seed_logs fills the ring, so that it holds only the backfilled history.
    node.logs.clear();
    if (i % 5 == 4)
      node.allowed_marketplaces = {"US", "CA", "UK"};
    // Comes second on purpose of order: at i = 34 both conditions hold, and the node ends up
    // serving JP alone.
    if (i % 7 == 6)
      node.allowed_marketplaces = {"JP"};
    // Name and id are known only once the node exists. They must be set before push_back, which
    // stores a copy of vm.
    vm.name = node.name;
    vm.node_id = node.id;
    m.vms_.push_back(vm);
    seed_logs(node);
    // Odd-numbered nodes get one ready instance more than their minimum.
    for (int k = 0; k < node.min_instances + i % 2; ++k) {
      auto& instance = m.spawn_instance(node, InstanceStatus::Ready);
      instance.tasks_completed = static_cast<int>(m.rng_() % 40);
      instance.tasks_failed = static_cast<int>(m.rng_() % 4);
    }
  }
  // Fewer than four nodes stay all online, so a tiny cluster doesn't lose a large share of its
  // capacity to the odd states.
  if (!with_odd_states || m.nodes_.size() < 4)
    return;
  // A cluster in real life always has a few nodes that are not simply online.
  const int odd = std::max(1, count / 100);
  auto it = m.nodes_.begin();
  for (int k = 0; k < odd && it != m.nodes_.end(); ++k, ++it) {
    Node& node = it->second;
    node.status = NodeStatus::Offline;
    node.instances.clear();
    node.last_heartbeat_at = now - 3 * kHour;
  }
  for (int k = 0; k < odd && it != m.nodes_.end(); ++k, ++it) {
    Node& node = it->second;
    node.status = NodeStatus::Provisioning;
    node.instances.clear();
    node.admission_reason = "capabilities 未达标: memGb 3.6 < 4 (需 ≥4 GiB 可用内存)";
    node.status_until = 0;  // waits until the operator acts
    // The reported memory is changed to match the 3.6 in the admission reason. capabilities is
    // kept as text, so it is parsed, edited and written back; parse throws if the text isn't valid
    // JSON.
    auto reported = nlohmann::json::parse(node.capabilities);
    reported["memGb"] = 3.6;
    node.capabilities = reported.dump();
  }
}

void ScenarioSeeder::seed_logs(Node& node) {
  // A quarter of an hour of history: enough to read, small enough for the large scenario.
  model_.backfill_agent_logs(node, model_.now_ - 15 * kMinute);
}

void ScenarioSeeder::seed_other_vms() {
  ClusterModel& m = model_;
  const Millis now = m.now_;
  struct OtherVm {
    const char* name;
    const char* owner;
    const char* status;
    bool password;
    bool ip;
  };
  static constexpr std::array<OtherVm, 6> kOthers = {{
      {"dev-liwei-01", "user", "running", true, true},
      {"dev-mtanaka-02", "user", "active", true, true},
      {"qa-shared-03", "shared-pool", "running", true, true},
      {"old-eip-gateway", "legacy-eip", "running", false, true},
      {"dev-archive-05", "user", "stopped", true, true},
      {"cluster-retired-06", "cluster-node", "deleted", true, false},
  }};
  // The counter varies the records: regions alternate, every third machine is from aliyun, and
  // ages run from 20 days up to 65 in steps of nine.
  int i = 0;
  for (const auto& other : kOthers) {
    Vm vm;
    vm.id = m.next_id("vm");
    vm.name = other.name;
    vm.owner_type = other.owner;
    vm.status = other.status;
    vm.region = i % 2 == 0 ? "us-east-1" : "ap-northeast-1";
    vm.created_at = now - static_cast<Millis>(20 + i * 9) * kDay;
    vm.provider = i % 3 == 0 ? "aliyun" : "aws";
    vm.instance_type = vm.provider == "aliyun" ? "ecs.e-c1m2.large" : "t3.large";
    char text[64];
    (void)std::snprintf(text, sizeof text, "i-0%016llx", static_cast<unsigned long long>(m.rng_()));
    vm.instance_id = text;
    // A machine without an address gets no ssh hint either, since the hint is built from it.
    if (other.ip) {
      (void)std::snprintf(text, sizeof text, "47.%d.%d.%d", 90 + i,
                          static_cast<int>(m.rng_() % 250 + 1),
                          static_cast<int>(m.rng_() % 250 + 1));
      vm.public_ip = text;
      vm.ssh_hint = "ssh root@" + vm.public_ip;
    }
    // Wrapped in string_view because comparing two char pointers would compare addresses, not
    // text.
    if (std::string_view(other.owner) == "legacy-eip")
      vm.eip_ip = "8.210.33." + std::to_string(40 + i);
    vm.has_login_password = other.password;
    if (std::string_view(other.owner) == "shared-pool") {
      vm.proxy_domain = vm.id + ".tunnel.tarvel.example";
      vm.cert_not_after = now + 6 * kDay;
    }
    m.vms_.push_back(vm);
    ++i;
  }
}

void ScenarioSeeder::seed_history(int count) {
  ClusterModel& m = model_;
  const Millis now = m.now_;
  const Millis start = now - kDay + 5 * kMinute;
  const Millis span = now - 90 * kSecond - start;
  // Plain pointers into nodes_ are enough, as this function adds and removes no nodes while it
  // uses them.
  std::vector<const Node*> online;
  for (const auto& [id, node] : m.nodes_) {
    if (node.status == NodeStatus::Online)
      online.push_back(&node);
  }
  if (online.empty())
    return;
  for (int i = 0; i < count; ++i) {
    // Busier in the hours of the last quarter of the day, as a real day looks.
    const double u = (i + m.uniform(0, 1)) / count;
    // Task i falls in slot i of count, so creation times never run backwards. The exponent below 1
    // packs tasks towards the end: u = 0.5 maps to about 0.57 of the span, so half of the tasks
    // share its last 43 percent.
    const Millis at = start + static_cast<Millis>(std::pow(u, 0.8) * static_cast<double>(span));
    Task task = m.make_task(at);
    // Score a small sample of nodes as the scheduler did then.
    std::vector<NodeStanding> sample;
    for (std::size_t k = 0; k < std::min<std::size_t>(online.size(), kMaxCandidates); ++k) {
      const Node* node = online[static_cast<std::size_t>(m.rng_() % online.size())];
      if (std::any_of(sample.begin(), sample.end(),
                      [&](const NodeStanding& s) { return s.node_id == node->id; })) {
        // A node drawn twice is skipped and not redrawn, so the sample can be smaller than
        // kMaxCandidates. The first draw always goes in, so it is never empty.
        continue;
      }
      NodeStanding s;
      s.node_id = node->id;
      s.online = true;
      s.effective_max = node->declared_max;
      // Stays below declared_max, which is also the effective_max given here, so each sampled node
      // has a free slot. declared_max must not be zero because of the modulo.
      s.active = static_cast<int>(m.rng_() % static_cast<unsigned>(node->declared_max));
      s.success_rate = 1.0 - node->failure_bias - m.uniform(0, 0.08);
      s.avg_latency_ms = node->base_latency_ms * m.uniform(0.8, 1.4);
      s.risk_rate = m.uniform(0, 0.06);
      sample.push_back(s);
    }
    const auto affinity = m.account_affinity_.find(task.account_id);
    auto decision = decide(sample, affinity == m.account_affinity_.end() ? "" : affinity->second,
                           m.autoscale_.scoring_weights, at + 200, m.next_id("dd"), m.rng_);
    if (!decision || decision->picked_node_id.empty())
      continue;
    const Node& node = m.nodes_.at(decision->picked_node_id);
    m.account_affinity_[task.account_id] = node.id;
    // The decision is moved away here, so picked_node_id must be read before this; node refers
    // into nodes_ and stays valid.
    task.decisions.push_back(std::move(*decision));
    task.node_id = node.id;
    task.node_name = node.name;
    task.node_region = node.region;
    task.assigned_at = at + 200;
    // Sets the planned run time and failure that the lines below read.
    m.plan_execution(task, node);
    task.claimed_at = at + 200 + static_cast<Millis>(m.uniform(300, 1500));
    task.started_at = *task.claimed_at + static_cast<Millis>(m.uniform(200, 800));
    // Creation is at least 90 s ago and the start follows within 2.5 s, so capping the end at one
    // second ago still leaves some 86 s of run time and the duration can't turn negative.
    const Millis end = std::min(*task.started_at + task.planned_run_ms, now - kSecond);
    task.completed_at = end;
    task.duration_ms = end - *task.started_at;
    const bool failed = !task.planned_failure.empty();
    if (failed) {
      task.failure_reason = task.planned_failure;
      task.fallback_to_desktop = m.chance(0.2);
    }
    task.status = failed ? TaskStatus::Failed : TaskStatus::Completed;
    // A few failures were dispatched again and then went through.
    if (failed && m.chance(0.15)) {
      task.attempt = 1;
      task.status = TaskStatus::Completed;
      task.failure_reason.clear();
    }
    if (m.chance(0.01))
      task.status = TaskStatus::Cancelled;
    // Counted under the hour in which the task ended, which can be later than the hour it was
    // created.
    TrendBucket& bucket = m.hourly_[floor_to(end, kHour)];
    if (task.status == TaskStatus::Completed)
      ++bucket.completed;
    if (task.status == TaskStatus::Failed)
      ++bucket.failed;
    if (task.status == TaskStatus::Failed && task.fallback_to_desktop)
      ++bucket.fallback;
    if (end >= now - kScoreWindow && task.status != TaskStatus::Cancelled) {
      m.nodes_.at(node.id).window.push_back(
          {end, task.status == TaskStatus::Completed, task.risk_signal, *task.duration_ms});
    }
    // task is moved into the model here; whatever follows has to use stored.
    Task& stored = m.add_task(std::move(task));
    if (!stored.batch_id.empty()) {
      auto& batch = m.batches_[stored.batch_id];
      ++(stored.status == TaskStatus::Completed ? batch.completed : batch.failed);
    }
  }
  for (auto& [id, node] : m.nodes_) {
    // Tasks were added in order of creation but can finish out of order, so each window is put in
    // order of finishing time.
    std::sort(node.window.begin(), node.window.end(),
              [](const ScoreSample& a, const ScoreSample& b) { return a.at < b.at; });
  }
  m.batch_left_ = 0;
}

// Fills the same 30 day keys the billing route reads. Past days cost 55 to 95 percent of all nodes
// running for 24 hours; today is charged at 80 percent for the time elapsed. With 8 nodes at 06:00
// that is 38.4 node-hours.
void ScenarioSeeder::seed_costs(int nodes) {
  ClusterModel& m = model_;
  const Millis today = floor_to(m.now_, kDay);
  for (int day = 29; day >= 1; --day) {
    m.daily_cost_[today - day * kDay] = nodes * kRatePerNodeHour * 24 * m.uniform(0.55, 0.95);
  }
  m.daily_cost_[today] = nodes * kRatePerNodeHour * static_cast<double>(m.now_ - today) /
                         static_cast<double>(kHour) * 0.8;
}

void ScenarioSeeder::seed_utilization() {
  ClusterModel& m = model_;
  // Whole minutes, from 120 minutes back to the one before the current minute, so the current
  // minute is left without a sample.
  const Millis first = floor_to(m.now_, kMinute) - 120 * kMinute;
  for (int minute = 0; minute < 120; ++minute) {
    const Millis at = first + minute * kMinute;
    UtilSample total{at, 0, 0, 0};
    for (auto& [id, node] : m.nodes_) {
      if (node.status != NodeStatus::Online)
        continue;
      // Up to half of the declared slots: 6 gives 0 to 3. The added 1 keeps the modulus above
      // zero.
      const int active =
          static_cast<int>(m.rng_() % static_cast<unsigned>(node.declared_max / 2 + 1));
      node.utilization.push_back({at, active, node.effective_max, node.declared_max});
      total.active += active;
      total.effective += node.effective_max;
      total.declared += node.declared_max;
    }
    // The cluster's sample is the sum over the online nodes for the same minute, all zeros if
    // there are none.
    m.cluster_util_.push_back(total);
  }
}

}  // namespace tarvel::sim::cluster
