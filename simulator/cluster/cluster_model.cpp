/*
 * Advances one simulated cluster through bounded time steps and keeps its tasks in a store ordered
 * by creation number. In each step new tasks arrive, running ones progress, and waiting ones are
 * matched to nodes, so capacity freed by a finished task can be reused at once. A task carries its
 * own precomputed run time and outcome from dispatch onwards, and finishing it updates the node's
 * sample window, the trend figures, and its batch or chain. Status sets indexed by creation number
 * drive the stepping, so they must change together with the task records. Randomness comes from a
 * single generator, which makes the order of draws part of the result. Events collect in a queue
 * that the next advance hands to the caller.
 */
#include "simulator/cluster/cluster_model.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "simulator/cluster/catalog.hpp"
#include "simulator/cluster/scenario_seeder.hpp"
#include "simulator/cluster/scheduler.hpp"

namespace tarvel::sim::cluster {
namespace {

// Simulated time advances in steps no longer than this, so timed transitions stay sharp.
constexpr Millis kMaxStep = 500;
// Arrivals beyond this many waiting tasks are dropped, which bounds the queue while dispatching is
// paused or nodes are full.
constexpr std::size_t kMaxPendingQueue = 5'000;
// With full 500 ms steps this allows at most 800 dispatch attempts per simulated second.
constexpr std::size_t kDispatchPerStep = 400;
constexpr Millis kLease = 90 * kSecond;

// The duration and failure reason are left out when unset, so a task that fails before it starts
// has no durationMs key.
nlohmann::json task_event_data(const Task& task) {
  nlohmann::json data = {{"taskId", task.id},       {"buyerTaskId", task.buyer_task_id},
                         {"type", task.type},       {"status", to_string(task.status)},
                         {"attempt", task.attempt}, {"nodeId", task.node_id}};
  if (task.duration_ms)
    data["durationMs"] = *task.duration_ms;
  if (!task.failure_reason.empty())
    data["failureReason"] = task.failure_reason;
  return data;
}

}  // namespace

// Seeding goes through the model itself and may queue events, so the queue is cleared to keep the
// starting state out of the first advance. Utilisation samples align to whole minutes while the
// minute tick counts from the start: a cluster created at 12:00:20 samples at 12:01:00 and ticks
// at 12:01:20.
ClusterModel::ClusterModel(std::string org_id, const Scenario& scenario, std::uint64_t seed,
                           Millis now)
    : org_id_(std::move(org_id)), rng_(seed), now_(now) {
  ScenarioSeeder(*this).seed(scenario);
  pending_events_.clear();
  next_util_sample_ = floor_to(now_, kMinute) + kMinute;
  next_minute_tick_ = now_ + kMinute;
}

// Six hex digits come from the counter and four from the generator: counter 1 with the draw abcd
// gives "ct-000001abcd". Each call uses up one draw, so adding or removing a call shifts every
// later random choice for the same seed.
std::string ClusterModel::next_id(const char* prefix) {
  ++id_counter_;
  char buffer[48];
  (void)std::snprintf(buffer, sizeof buffer, "%s-%06llx%04x", prefix,
                      static_cast<unsigned long long>(id_counter_ & 0xffffff),
                      static_cast<unsigned>(rng_() & 0xffff));
  return buffer;
}

// The upper bound is excluded, so casting uniform(12, 40) to int yields 12 to 39.
double ClusterModel::uniform(double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

// Because the draw lies in [0, 1), a probability of zero or less never succeeds and one of 1 or
// more always does; sums of rates therefore need no clamping.
bool ClusterModel::chance(double p) {
  return uniform(0, 1) < p;
}

// Events wait here until advance returns them. One raised between two advances, as by
// force_failure, comes out first in the next batch.
void ClusterModel::emit(std::string type, nlohmann::json data) {
  pending_events_.push_back({std::move(type), std::move(data)});
}

// A jump of 1200 ms runs as steps of 500, 500 and 200. A time at or before the current one runs no
// step but still hands over queued events.
std::vector<ModelEvent> ClusterModel::advance(Millis now) {
  while (now_ < now) {
    const Millis dt = std::min(kMaxStep, now - now_);
    now_ += dt;
    // Order matters here: arrivals come before dispatch so a new task can be assigned in the step
    // that created it, and active tasks are stepped before dispatch so the instances they free are
    // available to it.
    spawn_arrivals(dt);
    step_nodes(dt);
    step_active_tasks();
    dispatch_pending();
    step_vms();
    accrue_cost(dt);
    watch_budgets();
    // A plain check is enough instead of a loop, because a step is far shorter than a minute and
    // cannot skip a sample. Adding to the due time rather than to the current time keeps the
    // samples from drifting.
    if (now_ >= next_util_sample_) {
      sample_utilization();
      next_util_sample_ += kMinute;
    }
    if (now_ >= next_minute_tick_) {
      next_minute_tick_ += kMinute;
      autoscale_tick();
      emit("node.score-refreshed",
           {{"at", iso_time(now_)},
            {"nodes", std::count_if(nodes_.begin(), nodes_.end(), [](const auto& entry) {
               return entry.second.status == NodeStatus::Online;
             })}});
    }
  }
  // Moves the events out and leaves an empty queue behind, so none is delivered twice.
  return std::exchange(pending_events_, {});
}

// ---------------------------------------------------------------- task store

Task& ClusterModel::add_task(Task task) {
  task.seq = next_seq_++;
  const std::uint64_t seq = task.seq;
  task_by_id_[task.id] = seq;
  task_by_buyer_id_[task.buyer_task_id] = seq;
  by_status_[static_cast<std::size_t>(task.status)].insert(seq);
  ++type_counts_[task.type];
  Task& stored = tasks_.emplace(seq, std::move(task)).first->second;
  // Forget the oldest finished tasks once the store is full.
  while (tasks_.size() > task_cap_) {
    auto oldest = tasks_.begin();
    // Waiting and active tasks are skipped, since dispatch and stepping still refer to them. If
    // nothing is finished, the store is allowed to grow past its cap.
    while (oldest != tasks_.end() && !is_finished(oldest->second.status))
      ++oldest;
    if (oldest == tasks_.end())
      break;
    const Task& gone = oldest->second;
    // The indexes are cleaned before the record is erased because their keys are read from that
    // record.
    by_status_[static_cast<std::size_t>(gone.status)].erase(gone.seq);
    task_by_id_.erase(gone.id);
    task_by_buyer_id_.erase(gone.buyer_task_id);
    // These counts cover the tasks still stored, not all tasks ever created; a type disappears
    // from the map when its last task is evicted.
    if (auto count = type_counts_.find(gone.type);
        count != type_counts_.end() && --count->second <= 0) {
      type_counts_.erase(count);
    }
    tasks_.erase(oldest);
  }
  return stored;
}

// The old status selects the set to erase from, so the erase has to precede the assignment. Since
// this changes the sets, a loop that may call it must walk a copy of the set.
void ClusterModel::set_status(Task& task, TaskStatus status) {
  by_status_[static_cast<std::size_t>(task.status)].erase(task.seq);
  task.status = status;
  by_status_[static_cast<std::size_t>(status)].insert(task.seq);
}

// The pointer refers into the store and lasts until the task is evicted, so it should not be kept
// across calls that can add tasks. Null means the id is unknown or already forgotten.
const Task* ClusterModel::find_task(const std::string& id) const {
  const auto found = task_by_id_.find(id);
  return found == task_by_id_.end() ? nullptr : &tasks_.at(found->second);
}

const Task* ClusterModel::find_by_buyer_task(const std::string& id) const {
  if (const auto found = task_by_buyer_id_.find(id); found != task_by_buyer_id_.end()) {
    return &tasks_.at(found->second);
  }
  return find_task(id);
}

std::vector<Task> ClusterModel::list_tasks(const TaskQuery& query) const {
  std::vector<Task> out;
  const auto matches = [&](const Task& task) {
    return (query.node_id.empty() || task.node_id == query.node_id) &&
           (query.type.empty() || task.type == query.type);
  };
  if (query.statuses.empty()) {
    for (auto it = tasks_.rbegin(); it != tasks_.rend() && out.size() < query.limit; ++it) {
      if (matches(it->second))
        out.push_back(it->second);
    }
    return out;
  }
  // Walk the status indexes newest first, merging them by creation order.
  std::vector<std::pair<std::set<std::uint64_t>::const_reverse_iterator,
                        std::set<std::uint64_t>::const_reverse_iterator>>
      cursors;
  for (const TaskStatus status : query.statuses) {
    const auto& index = by_status_[static_cast<std::size_t>(status)];
    cursors.emplace_back(index.rbegin(), index.rend());
  }
  while (out.size() < query.limit) {
    // Each round takes the highest creation number among the cursors. With pending tasks 3 and 7
    // and running task 5, the order is 7, 5, 3. A task that fails the filters still moves its
    // cursor on but does not count towards the limit.
    std::optional<std::size_t> newest;
    for (std::size_t i = 0; i < cursors.size(); ++i) {
      if (cursors[i].first == cursors[i].second)
        continue;
      if (!newest || *cursors[i].first > *cursors[*newest].first)
        newest = i;
    }
    if (!newest)
      break;
    const Task& task = tasks_.at(*cursors[*newest].first++);
    if (matches(task))
      out.push_back(task);
  }
  return out;
}

// ---------------------------------------------------------------- task flow

Task ClusterModel::make_task(Millis at) {
  Task task;
  task.id = next_id("ct");
  task.buyer_task_id = next_id("bt");
  task.created_at = at;
  // Weighted pick by subtraction: with weights 0.5, 0.3 and 0.2, a pick of 0.6 misses the first,
  // becomes 0.1 and lands on the second. The last kind is set beforehand in case rounding leaves
  // the pick beyond all weights.
  double pick = uniform(0, 1);
  task.type = catalog::kTaskKinds.back().type;
  for (const auto& kind : catalog::kTaskKinds) {
    if (pick < kind.weight) {
      task.type = kind.type;
      break;
    }
    pick -= kind.weight;
  }
  task.marketplace = catalog::kMarketplaces[std::uniform_int_distribution<std::size_t>(
      0, catalog::kMarketplaces.size() - 1)(rng_)];
  // Id, name and email come from the same index, so an account id keeps the same name and node
  // affinity from task to task.
  const std::size_t account =
      std::uniform_int_distribution<std::size_t>(0, catalog::kAccountNames.size() - 1)(rng_);
  char account_id[40];
  (void)std::snprintf(account_id, sizeof account_id, "acct-%s-%02zu", org_id_.c_str(), account + 1);
  task.account_id = account_id;
  task.account_name = std::string(catalog::kAccountNames[account]);
  task.account_email = task.account_name + "@buyers.tarvel.example";
  static constexpr std::string_view kAsinChars = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  task.target_asin = "B0";
  for (int i = 0; i < 8; ++i) {
    task.target_asin +=
        kAsinChars[std::uniform_int_distribution<std::size_t>(0, kAsinChars.size() - 1)(rng_)];
  }
  std::string market_lower = task.marketplace;
  // Going through unsigned char matters because tolower is undefined for negative values other
  // than EOF.
  std::transform(market_lower.begin(), market_lower.end(), market_lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  task.target_url = "https://market.example/" + market_lower + "/dp/" + task.target_asin;
  char trace[40];
  (void)std::snprintf(trace, sizeof trace, "%016llx%016llx",
                      static_cast<unsigned long long>(rng_()),
                      static_cast<unsigned long long>(rng_()));
  task.trace_id = trace;

  // A share of the work arrives in batches.
  if (batch_left_ <= 0 && chance(0.02)) {
    ++batch_counter_;
    batch_id_ = next_id("batch");
    char name[64];
    (void)std::snprintf(name, sizeof name, "价格巡检 #%d", batch_counter_);
    batch_name_ = name;
    batch_total_ = batch_left_ = static_cast<int>(uniform(12, 40));
    batches_[batch_id_] = {batch_name_, batch_total_, 0, 0};
  }
  // While a batch is open, about one new task in three joins it, so its tasks are interleaved with
  // unrelated ones. The next batch can open once all places are taken.
  if (batch_left_ > 0 && chance(0.35)) {
    task.batch_id = batch_id_;
    task.batch_name = batch_name_;
    --batch_left_;
  }
  return task;
}

void ClusterModel::spawn_arrivals(Millis dt) {
  // Each task yields about two events (dispatched, then completed or failed).
  arrival_credit_ += event_rate_ / 2.0 * static_cast<double>(dt) / 1000.0 * uniform(0.5, 1.5);
  // Fractions of a task carry over between steps. At 10 events per second a 500 ms step adds 2.5
  // credits on average, between 1.25 and 3.75 after the random factor.
  while (arrival_credit_ >= 1.0) {
    // Credit is spent even when the queue is full, so a long pause does not end in a burst of
    // saved-up arrivals.
    arrival_credit_ -= 1.0;
    if (count_with_status(TaskStatus::Pending) >= kMaxPendingQueue)
      continue;
    Task task = make_task(now_);
    if (task.batch_id.empty() && chance(0.08)) {
      // Start a multi-step chain; its later steps follow as each step completes.
      ++chain_counter_;
      task.chain_id = next_id("chain");
      char name[64];
      (void)std::snprintf(name, sizeof name, "加购链路 #%d", chain_counter_);
      task.chain_name = name;
      // Step keys and step types are parallel arrays: the same index must describe the same step
      // in both. The type drawn by make_task is replaced here.
      task.chain_step_key = std::string(catalog::kChainSteps[0]);
      task.type = std::string(catalog::kChainStepTypes[0]);
    }
    add_task(std::move(task));
  }
}

// Offline nodes and nodes not serving the marketplace are listed too, with flags, leaving the
// choice to decide. An empty marketplace list on a node means it serves all of them.
std::vector<NodeStanding> ClusterModel::standings(const std::string& marketplace) const {
  std::vector<NodeStanding> out;
  out.reserve(nodes_.size());
  for (const auto& [id, node] : nodes_) {
    NodeStanding s;
    s.node_id = id;
    s.online = node.status == NodeStatus::Online;
    s.serves_marketplace =
        node.allowed_marketplaces.empty() ||
        std::find(node.allowed_marketplaces.begin(), node.allowed_marketplaces.end(),
                  marketplace) != node.allowed_marketplaces.end();
    s.active = node.active_tasks();
    s.effective_max = node.effective_max;
    // Rates are fractions of the window: 8 successes in 10 samples give 0.8. A node without
    // samples keeps the defaults of NodeStanding, which also avoids a division by zero.
    if (!node.window.empty()) {
      double ok = 0, risk = 0, latency = 0;
      for (const auto& sample : node.window) {
        ok += sample.success ? 1 : 0;
        risk += sample.risk_signal ? 1 : 0;
        latency += static_cast<double>(sample.latency_ms);
      }
      const double n = static_cast<double>(node.window.size());
      s.success_rate = ok / n;
      s.risk_rate = risk / n;
      s.avg_latency_ms = latency / n;
    }
    out.push_back(std::move(s));
  }
  return out;
}

void ClusterModel::dispatch_pending() {
  const auto& pending = by_status_[static_cast<std::size_t>(TaskStatus::Pending)];
  if (pending.empty())
    return;
  if (budget_paused())
    return;  // the cluster is paused until the budget allows work again
  // The oldest waiting tasks are copied out first, because assigning or failing a task removes it
  // from the set being read.
  const std::vector<std::uint64_t> queue(
      pending.begin(), std::next(pending.begin(), static_cast<std::ptrdiff_t>(
                                                      std::min(pending.size(), kDispatchPerStep))));
  std::map<std::string, std::vector<NodeStanding>> by_market;
  std::set<std::string> full_markets;  // every node serving them is busy this step
  for (const std::uint64_t seq : queue) {
    Task& task = tasks_.at(seq);
    if (full_markets.contains(task.marketplace))
      continue;
    // Standings are computed once per marketplace and step, since each computation walks every
    // node's window. The active counts are then kept current by hand below, so later decisions in
    // the same step see the load added by earlier ones.
    auto [slot, fresh] = by_market.try_emplace(task.marketplace);
    if (fresh)
      slot->second = standings(task.marketplace);
    const auto affinity = account_affinity_.find(task.account_id);
    auto decision =
        decide(slot->second, affinity == account_affinity_.end() ? std::string{} : affinity->second,
               autoscale_.scoring_weights, now_, next_id("dd"), rng_);
    if (!decision) {  // every eligible node is full; try again next step
      full_markets.insert(task.marketplace);
      continue;
    }
    const std::string picked = decision->picked_node_id;
    task.decisions.push_back(std::move(*decision));
    // A decision without a node fails the task for good instead of leaving it waiting. The text
    // after the first colon becomes the failure reason; without a colon, find returns npos, adding
    // one wraps to zero, and the whole text is used.
    if (picked.empty()) {
      const std::string& reason = task.decisions.back().pick_reason;
      finish_task(task, false, reason.substr(reason.find(':') + 1));
      continue;
    }
    for (auto& standing : slot->second) {
      if (standing.node_id == picked)
        ++standing.active;
    }
    // The other marketplaces' views of this node are stale now.
    for (auto& [market, list] : by_market) {
      if (market == task.marketplace)
        continue;
      for (auto& standing : list) {
        if (standing.node_id == picked)
          ++standing.active;
      }
    }
    Node& node = nodes_.at(picked);
    BrowserInstance* instance = nullptr;
    for (auto& candidate : node.instances) {
      if (candidate.status == InstanceStatus::Ready) {
        instance = &candidate;
        break;
      }
    }
    if (instance == nullptr)
      instance = &spawn_instance(node, InstanceStatus::Busy);
    instance->status = InstanceStatus::Busy;
    instance->status_since = now_;
    // The task id on the instance and the port on the task form a two-way link. Stepping and
    // release require both to match, so they must be set together.
    instance->task_id = task.id;
    instance->progress =
        InstanceProgress{"acquired", task.type, now_, now_, task.target_url, 0, {}};
    task.instance_port = instance->port;
    task.node_id = node.id;
    task.node_name = node.name;
    task.node_region = node.region;
    task.assigned_at = now_;
    task.failure_reason.clear();
    // Remembered per account so that decide can be told the last node when the account's next task
    // comes up.
    account_affinity_[task.account_id] = node.id;
    plan_execution(task, node);
    // The status has to change before the event is built, because the event data reads it.
    set_status(task, TaskStatus::Dispatched);
    log(node, "info", "ws_client", "task " + task.id + " assigned (" + task.type + ")");
    emit("task.dispatched", task_event_data(task));
  }
}

// Fixes run time and outcome at dispatch; step_active_tasks later just waits for the time to pass.
// It clears timings of an earlier attempt but leaves assigned_at, which the caller has already
// set. Types missing from the table use the 8 second median and 5% failure rate.
void ClusterModel::plan_execution(Task& task, const Node& node) {
  double median = 8;
  double failure_rate = 0.05;
  for (const auto& kind : catalog::kTaskKinds) {
    if (kind.type == task.type) {
      median = kind.median_s;
      failure_rate = kind.failure_rate;
    }
  }
  // The log-normal factor has median 1, with a longer tail on the slow side. With a factor of 1, a
  // median of 8 s, a base latency of 6000 and a load of 0.5, the slowdown is 1.5 * 1.25 = 1.875
  // and the run takes 15000 ms.
  const double spread = std::exp(std::normal_distribution<double>(0, 0.45)(rng_));
  const double slowdown = node.base_latency_ms / 4000.0 * (1 + node.system_load * 0.5);
  task.planned_run_ms = static_cast<Millis>(median * 1000 * spread * slowdown);
  task.planned_failure.clear();
  if (chance(failure_rate + node.failure_bias)) {
    task.planned_failure =
        std::string(catalog::kFailureReasons[std::uniform_int_distribution<std::size_t>(
            0, catalog::kFailureReasons.size() - 1)(rng_)]);
  }
  task.risk_signal = chance(0.03 + node.failure_bias / 2);
  task.claimed_at.reset();
  task.started_at.reset();
  task.completed_at.reset();
  task.lease_expires_at.reset();
  task.duration_ms.reset();
}

void ClusterModel::step_active_tasks() {
  for (const TaskStatus status : {TaskStatus::Dispatched, TaskStatus::Running}) {
    const auto& index = by_status_[static_cast<std::size_t>(status)];
    // Copied because tasks change status inside the loop. The running set is read after the
    // dispatched pass, so a task that starts in this step is already visited in the second pass,
    // with zero elapsed time.
    const std::vector<std::uint64_t> active(index.begin(), index.end());
    for (const std::uint64_t seq : active) {
      Task& task = tasks_.at(seq);
      auto node = nodes_.find(task.node_id);
      if (node == nodes_.end()) {
        requeue(task, "node removed");
        continue;
      }
      // Stays null when no instance matches; the task still runs to its planned end, just without
      // progress updates.
      BrowserInstance* instance = nullptr;
      for (auto& candidate : node->second.instances) {
        if (candidate.port == task.instance_port && candidate.task_id == task.id)
          instance = &candidate;
      }
      if (task.status == TaskStatus::Dispatched) {
        // Delays are derived from the creation number to spread tasks out without using random
        // draws. Task 1000 is claimed after at least 500 ms and starts at least 300 ms later, each
        // rounded up to the next step.
        if (!task.claimed_at && now_ - *task.assigned_at >= 400 + static_cast<Millis>(seq % 900)) {
          task.claimed_at = now_;
        } else if (task.claimed_at &&
                   now_ - *task.claimed_at >= 300 + static_cast<Millis>(seq % 500)) {
          task.started_at = now_;
          task.lease_expires_at = now_ + kLease;
          set_status(task, TaskStatus::Running);
          log(node->second, "debug", "engine",
              "task " + task.id + " started on :" + std::to_string(task.instance_port));
        }
        continue;
      }
      const Millis elapsed = now_ - *task.started_at;
      if (instance != nullptr && instance->progress) {
        // Guards against division by zero for a planned time of 0. Halfway through the run the
        // phase is "loading" and the request count is 33.
        const double fraction = static_cast<double>(elapsed) /
                                static_cast<double>(std::max<Millis>(task.planned_run_ms, 1));
        auto& progress = *instance->progress;
        progress.phase = fraction < 0.2 ? "navigating" : fraction < 0.55 ? "loading" : "extracting";
        progress.updated_at = now_;
        progress.net_requests = static_cast<int>(fraction * 60) + 3;
      }
      if (elapsed >= task.planned_run_ms) {
        finish_task(task, task.planned_failure.empty(), task.planned_failure);
      } else if (task.lease_expires_at && now_ + kLease / 3 > *task.lease_expires_at) {
        // Renewal happens once less than 30 s of the 90 s remain: a lease taken at 0 s is extended
        // at 60.5 s, to 150.5 s, when steps are 500 ms.
        task.lease_expires_at = now_ + kLease;  // the agent renews the lease while it works
      }
    }
  }
}

// Ends a task from any unfinished state, including one that never got a node. The duration stays
// unset if it never started.
void ClusterModel::finish_task(Task& task, bool success, const std::string& reason) {
  task.completed_at = now_;
  if (task.started_at)
    task.duration_ms = now_ - *task.started_at;
  task.lease_expires_at.reset();
  if (!success) {
    task.failure_reason = reason;
    task.fallback_to_desktop = reason != catalog::kNoNodesReason && chance(0.2);
  }
  // Clears the instance link but keeps the node id, which record_outcome needs to find the node
  // afterwards.
  release_instance(task, success, reason == catalog::kCrashReason);
  // Must come before record_outcome and the event, since both read the new status.
  set_status(task, success ? TaskStatus::Completed : TaskStatus::Failed);
  record_outcome(task);
  emit(success ? "task.completed" : "task.failed", task_event_data(task));

  if (!task.batch_id.empty()) {
    auto& batch = batches_[task.batch_id];
    ++(success ? batch.completed : batch.failed);
    emit("batch.progressed", {{"batchId", task.batch_id},
                              {"batchName", batch.name},
                              {"total", batch.total},
                              {"completed", batch.completed},
                              {"failed", batch.failed}});
  }
  if (!task.chain_id.empty()) {
    const auto step =
        std::find(catalog::kChainSteps.begin(), catalog::kChainSteps.end(), task.chain_step_key);
    // An unknown step key counts as last, so the chain ends instead of indexing past the arrays. A
    // failed step adds no successor, but a retry keeps the chain fields, and its later success
    // carries the chain on.
    const bool last = step == catalog::kChainSteps.end() || step + 1 == catalog::kChainSteps.end();
    emit("chain.progressed", {{"chainId", task.chain_id},
                              {"chainName", task.chain_name},
                              {"stepKey", task.chain_step_key},
                              {"taskId", task.id},
                              {"status", success ? (last ? "completed" : "advanced") : "failed"}});
    if (success && !last) {
      Task next = make_task(now_);
      const auto index = static_cast<std::size_t>(step + 1 - catalog::kChainSteps.begin());
      next.chain_id = task.chain_id;
      next.chain_name = task.chain_name;
      next.chain_step_key = std::string(catalog::kChainSteps[index]);
      next.type = std::string(catalog::kChainStepTypes[index]);
      // Later steps act for the same account on the same item, so these replace the random values
      // from make_task.
      next.account_id = task.account_id;
      next.account_name = task.account_name;
      next.account_email = task.account_email;
      next.marketplace = task.marketplace;
      next.target_asin = task.target_asin;
      next.target_url = task.target_url;
      next.batch_id.clear();
      next.batch_name.clear();
      // Adding can evict the oldest finished task, which may be the one just finished, so the task
      // reference must not be used after this.
      add_task(std::move(next));
    }
  }
}

void ClusterModel::record_outcome(const Task& task) {
  TrendBucket& bucket = hourly_[floor_to(now_, kHour)];
  if (task.status == TaskStatus::Completed)
    ++bucket.completed;
  if (task.status == TaskStatus::Failed)
    ++bucket.failed;
  if (task.fallback_to_desktop)
    ++bucket.fallback;
  // Buckets whose hour began more than two days ago are dropped; the map is ordered by time, so
  // checking the front suffices.
  while (!hourly_.empty() && hourly_.begin()->first < now_ - 2 * kDay)
    hourly_.erase(hourly_.begin());

  if (task.status == TaskStatus::Failed) {
    recent_failures_.push_back(now_);
    while (!recent_failures_.empty() && recent_failures_.front() < now_ - kMinute) {
      recent_failures_.pop_front();
    }
    // Needs five failures within the last minute and more than five minutes since the previous
    // alert, so a lasting outage does not alert on each failure.
    if (recent_failures_.size() >= 5 && now_ - last_burst_alert_ > 5 * kMinute) {
      last_burst_alert_ = now_;
      raise_alert("warning", "1 分钟内 " + std::to_string(recent_failures_.size()) + " 个任务失败",
                  "/tasks/failures");
    }
  }
  // Tasks that never started give no sample, which keeps failures to find a node out of node
  // scores. A set started_at also guarantees the duration read below, as finish_task fills it in
  // first.
  auto node = nodes_.find(task.node_id);
  if (node == nodes_.end() || !task.started_at)
    return;
  node->second.window.push_back(
      {now_, task.status == TaskStatus::Completed, task.risk_signal, *task.duration_ms});
  if (task.failure_reason.starts_with("proxy connect failed") ||
      task.failure_reason.starts_with("net::ERR_TUNNEL"))
    log_proxy_trouble(node->second, task);
  log(node->second, task.status == TaskStatus::Completed ? "info" : "error", "engine",
      "task " + task.id +
          (task.status == TaskStatus::Completed
               ? " completed in " + std::to_string(*task.duration_ms) + "ms"
               : " failed: " + task.failure_reason));
}

// Does nothing when the node is gone. A crashed instance is not made ready again, so dispatch will
// not pick it in that state.
void ClusterModel::release_instance(Task& task, bool success, bool crashed) {
  auto node = nodes_.find(task.node_id);
  if (node == nodes_.end())
    return;
  for (auto& instance : node->second.instances) {
    if (instance.port != task.instance_port || instance.task_id != task.id)
      continue;
    instance.task_id.clear();
    instance.progress.reset();
    ++(success ? instance.tasks_completed : instance.tasks_failed);
    instance.status = crashed ? InstanceStatus::Crashed : InstanceStatus::Ready;
    instance.status_since = now_;
    if (crashed) {
      ++instance.restarts;
      log_instance_crash(node->second, instance);
    }
  }
  // Zero stands for a node that still has work; otherwise the idle period starts now.
  node->second.idle_since = node->second.active_tasks() == 0 ? now_ : 0;
  task.instance_port = 0;
}

void ClusterModel::requeue(Task& task, const std::string& why) {
  // Release comes first because it finds the instance through the node id that return_to_queue
  // clears.
  release_instance(task, false, false);
  if (auto node = nodes_.find(task.node_id); node != nodes_.end()) {
    log(node->second, "warn", "ws_client", "task " + task.id + " returned to queue: " + why);
  }
  return_to_queue(task);
}

// The creation number is unchanged, so the task returns to its old place, ahead of newer waiting
// tasks. Past decisions are kept.
void ClusterModel::return_to_queue(Task& task) {
  ++task.attempt;
  task.assigned_at.reset();
  task.claimed_at.reset();
  task.started_at.reset();
  task.lease_expires_at.reset();
  task.completed_at.reset();
  task.duration_ms.reset();
  task.node_id.clear();
  task.node_name.clear();
  task.node_region.clear();
  set_status(task, TaskStatus::Pending);
}

// ---------------------------------------------------------------- task actions

Outcome<Task> ClusterModel::retry_task(const std::string& id) {
  const auto found = task_by_id_.find(id);
  if (found == task_by_id_.end())
    return std::unexpected(Refusal{404, "任务不存在: " + id});
  Task& task = tasks_.at(found->second);
  if (task.status != TaskStatus::Failed) {
    return std::unexpected(Refusal{
        409, "只有失败的任务可以重派 (当前状态 " + std::string(to_string(task.status)) + ")"});
  }
  task.failure_reason.clear();
  task.fallback_to_desktop = false;
  return_to_queue(task);
  return task;
}

Outcome<Task> ClusterModel::cancel_task(const std::string& id) {
  const auto found = task_by_id_.find(id);
  if (found == task_by_id_.end())
    return std::unexpected(Refusal{404, "任务不存在: " + id});
  Task& task = tasks_.at(found->second);
  if (is_finished(task.status)) {
    return std::unexpected(
        Refusal{409, "任务已结束,无法取消 (当前状态 " + std::string(to_string(task.status)) + ")"});
  }
  // A waiting task holds no instance, so there is nothing to release.
  if (is_active(task.status))
    release_instance(task, false, false);
  task.completed_at = now_;
  if (task.started_at)
    task.duration_ms = now_ - *task.started_at;
  task.lease_expires_at.reset();
  // Cancelling bypasses finish_task: it emits no event and leaves the hourly figures and node
  // scores alone.
  set_status(task, TaskStatus::Cancelled);
  return task;
}

Outcome<std::string> ClusterModel::force_failure(const std::string& id) {
  const auto found = task_by_id_.find(id);
  if (found == task_by_id_.end())
    return std::unexpected(Refusal{404, "no such task: " + id});
  Task& task = tasks_.at(found->second);
  if (is_finished(task.status))
    return std::unexpected(Refusal{409, "task already finished"});
  // Fails at once whatever the task was doing, so that a paused cluster shows it too.
  finish_task(task, false, "forced failure (simulator control)");
  return task.id;
}

}  // namespace tarvel::sim::cluster
