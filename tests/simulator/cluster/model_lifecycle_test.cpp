/*
 * Drives a ClusterModel through simulated time and checks what happens to its tasks, nodes, events
 * and logs. Time moves only when a test calls advance, directly or through run_until and
 * advance_collecting, so the state stands still between two operator calls. Many tests start from
 * busy_demo, which hands over a model holding tasks in every status; first_with then picks one to
 * act on. Refused operations come back as errors with status 409 for a wrong state and 404 for an
 * unknown id. Ids and counters are copied before a call that changes the model, because the old
 * values are compared afterwards.
 */
#include <gtest/gtest.h>

#include <set>

#include "model_fixture.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::advance_collecting;
using testing::find_event;
using testing::first_with;
using testing::kStart;
using testing::run_until;

// Floods the demo cluster for one step so that every status is present at once.
ClusterModel busy_demo() {
  ClusterModel model("org-demo", "demo", 11, kStart);
  // The high rate lasts for one advance of 500 ms, and the low rate set after it lets the backlog
  // spread over the statuses.
  model.set_event_rate(4000);
  model.advance(kStart + 500);
  model.set_event_rate(1.2);
  const bool all_present = run_until(
      model,
      [&] {
        for (std::size_t s = 0; s < kTaskStatusCount; ++s) {
          // All statuses must hold tasks at the same step. A status that was filled earlier and is
          // empty now does not count.
          if (model.count_with_status(static_cast<TaskStatus>(s)) == 0)
            return false;
        }
        return true;
      },
      2 * kMinute);
  // An ASSERT would not compile here, since it returns no value and this function returns the
  // model. A failure is therefore recorded and the calling test goes on.
  EXPECT_TRUE(all_present);
  return model;
}

TEST(TaskLifecycle, ATaskMovesThroughPendingDispatchedRunningToAnEnd) {
  ClusterModel model = busy_demo();
  // The oldest waiting task is the next to go.
  const auto waiting = model.list_tasks({{TaskStatus::Pending}, 5000, {}, {}});
  ASSERT_FALSE(waiting.empty());
  // Lists are newest first, so the last entry is the oldest pending task, as long as the limit of
  // 5000 does not cut the list short.
  const std::string id = waiting.back().id;
  std::vector<TaskStatus> seen = {TaskStatus::Pending};
  ASSERT_TRUE(run_until(
      model,
      [&] {
        const TaskStatus now = model.find_task(id)->status;
        // The status is sampled once per 250 ms step and noted only when it changes. Dispatched
        // and Running must therefore each last long enough to be sampled, or the count of four
        // below is missed.
        if (now != seen.back())
          seen.push_back(now);
        return is_finished(now);
      },
      10 * kMinute));
  // This has to stop the test, because the lines below index up to seen[3].
  ASSERT_EQ(seen.size(), 4U);
  EXPECT_EQ(seen[1], TaskStatus::Dispatched);
  EXPECT_EQ(seen[2], TaskStatus::Running);
  EXPECT_TRUE(seen[3] == TaskStatus::Completed || seen[3] == TaskStatus::Failed);

  const Task& task = *model.find_task(id);
  // All four times must be set before they are dereferenced below.
  ASSERT_TRUE(task.assigned_at && task.claimed_at && task.started_at && task.completed_at);
  EXPECT_LE(task.created_at, *task.assigned_at);
  // A task may be assigned in the very millisecond it was created, but claiming and starting must
  // each take some time.
  EXPECT_LT(*task.assigned_at, *task.claimed_at);
  EXPECT_LT(*task.claimed_at, *task.started_at);
  EXPECT_LE(*task.started_at, *task.completed_at);
  // The duration covers the run alone: a task assigned at 100, started at 300 and completed at 900
  // has 600, not 800.
  EXPECT_EQ(task.duration_ms, *task.completed_at - *task.started_at);
  ASSERT_FALSE(task.decisions.empty());
  EXPECT_EQ(task.decisions.back().picked_node_id, task.node_id);
  // This checks both directions: a completed task has no reason, and a failed one must have one.
  EXPECT_EQ(task.failure_reason.empty(), task.status == TaskStatus::Completed);
  // The instance it ran on is free again.
  for (const auto& instance : model.nodes().at(task.node_id).instances) {
    EXPECT_NE(instance.task_id, id);
  }
}

TEST(TaskLifecycle, RetryIsAllowedOnlyForFailedTasks) {
  ClusterModel model = busy_demo();
  for (const TaskStatus status : {TaskStatus::Pending, TaskStatus::Dispatched, TaskStatus::Running,
                                  TaskStatus::Completed, TaskStatus::Cancelled}) {
    const Task* task = first_with(model, status);
    ASSERT_NE(task, nullptr) << to_string(status);
    const auto outcome = model.retry_task(task->id);
    ASSERT_FALSE(outcome) << to_string(status);
    EXPECT_EQ(outcome.error().status, 409);
    // The pointer taken before the call is read again here, so it shows the model's own task and
    // not a copy.
    EXPECT_EQ(task->status, status) << "a refused retry changes nothing";
  }
  EXPECT_EQ(model.retry_task("ct-missing").error().status, 404);

  const Task* failed = first_with(model, TaskStatus::Failed);
  ASSERT_NE(failed, nullptr);
  // The retry resets the task, so its id, attempt and number of decisions are copied first.
  const std::string id = failed->id;
  const int attempt = failed->attempt;
  const std::size_t decisions = failed->decisions.size();
  const auto retried = model.retry_task(id);
  ASSERT_TRUE(retried);
  EXPECT_EQ(retried->status, TaskStatus::Pending);
  EXPECT_EQ(retried->attempt, attempt + 1);
  EXPECT_TRUE(retried->failure_reason.empty());
  EXPECT_FALSE(retried->completed_at);
  // It is dispatched again, with a second decision on record.
  ASSERT_TRUE(run_until(
      model, [&] { return model.find_task(id)->status != TaskStatus::Pending; }, 2 * kMinute));
  // The wait ends at the first step where the task is no longer pending, so one decision has been
  // added: 1 before the retry gives 2 here.
  EXPECT_EQ(model.find_task(id)->decisions.size(), decisions + 1);
}

TEST(TaskLifecycle, CancelStopsUnfinishedTasksAndFreesTheirInstance) {
  ClusterModel model = busy_demo();
  for (const TaskStatus status :
       {TaskStatus::Completed, TaskStatus::Failed, TaskStatus::Cancelled}) {
    const Task* task = first_with(model, status);
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(model.cancel_task(task->id).error().status, 409) << to_string(status);
  }
  for (const TaskStatus status :
       {TaskStatus::Pending, TaskStatus::Dispatched, TaskStatus::Running}) {
    const Task* task = first_with(model, status);
    ASSERT_NE(task, nullptr) << to_string(status);
    const std::string node_id = task->node_id;
    // A pending task has no node yet, and at() would throw for an empty id. The count is read
    // before the cancel, which no passing time can blur.
    const int active_before = node_id.empty() ? 0 : model.nodes().at(node_id).active_tasks();
    const auto cancelled = model.cancel_task(task->id);
    ASSERT_TRUE(cancelled) << to_string(status);
    EXPECT_EQ(cancelled->status, TaskStatus::Cancelled);
    EXPECT_TRUE(cancelled->completed_at);
    if (!node_id.empty()) {
      // A dispatched task already holds a place on its node, so cancelling it lowers the count
      // just as for a running one.
      EXPECT_EQ(model.nodes().at(node_id).active_tasks(), active_before - 1);
    }
  }
}

TEST(TaskLifecycle, AForcedFailureEndsAnUnfinishedTaskAtOnce) {
  ClusterModel model = busy_demo();
  for (const TaskStatus status :
       {TaskStatus::Pending, TaskStatus::Dispatched, TaskStatus::Running}) {
    const Task* task = first_with(model, status);
    ASSERT_NE(task, nullptr) << to_string(status);
    const std::string id = task->id;
    const std::string node_id = task->node_id;
    const int active_before = node_id.empty() ? 0 : model.nodes().at(node_id).active_tasks();
    ASSERT_TRUE(model.force_failure(id)) << to_string(status);
    // The task is looked up again by its id, as its status and node may have changed.
    const Task* failed = model.find_task(id);
    EXPECT_EQ(failed->status, TaskStatus::Failed) << to_string(status);
    EXPECT_TRUE(failed->completed_at);
    if (!node_id.empty()) {
      EXPECT_EQ(model.nodes().at(node_id).active_tasks(), active_before - 1);
    }
  }
  EXPECT_EQ(model.force_failure(first_with(model, TaskStatus::Completed)->id).error().status, 409);
}

TEST(TaskLifecycle, WithoutNodesTasksFailAsNoClusterNodes) {
  ClusterModel model("org-empty", "empty", 1, kStart);
  EXPECT_EQ(model.task_count(), 0U);
  EXPECT_TRUE(model.nodes().empty());
  model.set_event_rate(20);
  const auto events = model.advance(kStart + 5 * kSecond);
  // Without this check the comparison below would also pass with no tasks at all, as 0 equals 0.
  ASSERT_GT(model.task_count(), 0U);
  EXPECT_EQ(model.count_with_status(TaskStatus::Failed), model.task_count());
  const Task* task = first_with(model, TaskStatus::Failed);
  EXPECT_EQ(task->failure_reason, "no-cluster-nodes");
  ASSERT_EQ(task->decisions.size(), 1U);
  EXPECT_EQ(task->decisions[0].pick_reason, "rejected:no-cluster-nodes");
  EXPECT_TRUE(task->decisions[0].picked_node_id.empty());
  const auto failed = std::count_if(events.begin(), events.end(), [](const ModelEvent& e) {
    // The type is tested first, because operator[] on a const JSON object requires the key to
    // exist.
    return e.type == "task.failed" && e.data["failureReason"] == "no-cluster-nodes";
  });
  EXPECT_EQ(static_cast<std::size_t>(failed), model.task_count());
}

TEST(TaskLifecycle, ListsAreNewestFirstAndMergeSeveralStatuses) {
  ClusterModel model = busy_demo();
  // Both statuses share the one limit of 30, and the result is a single list ordered by seq, not
  // one block per status.
  const auto active = model.list_tasks({{TaskStatus::Running, TaskStatus::Dispatched}, 30, {}, {}});
  ASSERT_EQ(active.size(), 30U);
  for (std::size_t i = 0; i < active.size(); ++i) {
    EXPECT_TRUE(is_active(active[i].status));
    if (i > 0) {
      // Strictly falling numbers also rule out a task listed twice.
      EXPECT_GT(active[i - 1].seq, active[i].seq);
    }
  }
  // An empty set of statuses means no filter.
  const auto all = model.list_tasks({{}, 500, {}, {}});
  EXPECT_EQ(all.size(), 500U);
  const std::string node = active.front().node_id;
  for (const auto& task : model.list_tasks({{}, 100, node, {}})) {
    EXPECT_EQ(task.node_id, node);
  }
}

TEST(SimulatedCluster, IsDeterministicForASeed) {
  const auto run = [](std::uint64_t seed) {
    ClusterModel model("org-demo", "demo", seed, kStart);
    nlohmann::json events = nlohmann::json::array();
    // The first pass advances to the start time itself, and the 700 ms steps then fall out of line
    // with whole seconds.
    for (Millis t = kStart; t <= kStart + 3 * kMinute; t += 700) {
      for (const auto& e : model.advance(t))
        events.push_back({e.type, e.data});
    }
    nlohmann::json state = {{"events", events}, {"tasks", nlohmann::json::array()}};
    for (const auto& task : model.list_tasks({{}, 300, {}, {}}))
      state["tasks"].push_back(task_json(task));
    for (const auto& [id, node] : model.nodes()) {
      JsonText pool;
      // The node is compared through the JSON text written for it, so the writer's output is
      // covered as well.
      write_pool_node(pool, node);
      state["nodes"].push_back(nlohmann::json::parse(pool.text()));
    }
    return state;
  };
  const auto first = run(5);
  EXPECT_EQ(first, run(5));
  // A different seed must give a different history; otherwise a model that ignored its seed would
  // pass.
  EXPECT_NE(first, run(6));
}

TEST(SimulatedCluster, PublishesTheStreamEventsAndItsHappenings) {
  ClusterModel model("org-demo", "demo", 2, kStart);
  std::set<std::string> seen;
  for (Millis t = kStart; t <= kStart + 4 * kMinute; t += kSecond) {
    for (const auto& e : model.advance(t))
      seen.insert(e.type);
  }
  const std::set<std::string> allowed = {
      "task.dispatched", "task.completed",       "task.failed",      "chain.progressed",
      "autoscaler.tick", "node.score-refreshed", "batch.progressed", "node.offline",
      "vm.created",      "vm.provision-failed",  "vm.terminated",    "budget.alert"};
  for (const auto& name : seen) {
    EXPECT_TRUE(allowed.contains(name)) << name;
  }
  // Of the allowed events these four must occur within the four minutes; the others may stay away.
  for (const char* name :
       {"task.dispatched", "task.completed", "autoscaler.tick", "node.score-refreshed"}) {
    EXPECT_TRUE(seen.contains(name)) << name;
  }
}

TEST(Nodes, DrainedNodesTakeNoWorkAndGoOfflineWhenIdle) {
  ClusterModel model = busy_demo();
  std::string id;
  for (const auto& [node_id, node] : model.nodes()) {
    // The node needs work in hand, so that it can be seen draining before it goes offline. The
    // last match is kept.
    if (node.status == NodeStatus::Online && node.active_tasks() > 0)
      id = node_id;
  }
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(model.drain_node(id));
  EXPECT_EQ(model.nodes().at(id).status, NodeStatus::Draining);
  EXPECT_EQ(model.drain_node(id).error().status, 409);
  const auto before = model.list_tasks({{}, 1, {}, {}}).front().seq;
  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Offline; }, 10 * kMinute));
  // The newest tasks come first, so one created after the drain would appear within the 2000.
  for (const auto& task : model.list_tasks({{}, 2000, id, {}})) {
    EXPECT_LE(task.seq, before) << "no task created after the drain went to the drained node";
  }
  ASSERT_TRUE(model.bring_online(id));
  EXPECT_EQ(model.nodes().at(id).status, NodeStatus::Online);
  EXPECT_EQ(model.bring_online(id).error().status, 409);
  EXPECT_EQ(model.drain_node("node-missing").error().status, 404);
}

TEST(Nodes, AnUpgradingAgentDrainsItsNodeAndBringsItBackUpgraded) {
  ClusterModel model = busy_demo();
  std::string id;
  for (const auto& [node_id, node] : model.nodes()) {
    if (node.status == NodeStatus::Online && node.active_tasks() > 0)
      id = node_id;
  }
  ASSERT_FALSE(id.empty());
  const std::string version = model.nodes().at(id).agent_version;
  ASSERT_TRUE(model.start_agent_upgrade(id));
  EXPECT_EQ(model.nodes().at(id).status, NodeStatus::Draining);
  EXPECT_EQ(model.start_agent_upgrade(id).error().status, 409);
  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Offline; }, 10 * kMinute));
  // Nothing here calls bring_online: the upgrade itself must bring the node back.
  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Online; }, 3 * kMinute));
  EXPECT_NE(model.nodes().at(id).agent_version, version);

  // A node the operator drained stays offline until the operator brings it back.
  ASSERT_TRUE(model.drain_node(id));
  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Offline; }, 10 * kMinute));
  // Five minutes is longer than the three allowed above for the return from an upgrade, so a node
  // that came back by itself would show.
  model.advance(model.now() + 5 * kMinute);
  EXPECT_EQ(model.nodes().at(id).status, NodeStatus::Offline);
}

TEST(Nodes, OfflineNodesAndBudgetWarningsAreAnnounced) {
  ClusterModel model("org-demo", "demo", 4, kStart);
  std::string idle;
  for (const auto& [node_id, node] : model.nodes()) {
    if (node.status == NodeStatus::Online && node.active_tasks() == 0)
      idle = node_id;
  }
  ASSERT_FALSE(idle.empty());
  ASSERT_TRUE(model.drain_node(idle));
  auto events = advance_collecting(model, model.now() + kSecond);
  const ModelEvent* offline = find_event(events, "node.offline");
  ASSERT_NE(offline, nullptr);
  EXPECT_EQ(offline->data["nodeId"], idle);

  // The budget is tiny so that ordinary spending passes the mark at once: 80 percent of 0.001 is
  // 0.0008.
  ASSERT_TRUE(model.update_autoscale({{"dailyBudgetUsd", 0.001}, {"warnAtPct", 80}}));
  events = advance_collecting(model, model.now() + 5 * kSecond);
  const ModelEvent* budget = find_event(events, "budget.alert");
  ASSERT_NE(budget, nullptr);
  EXPECT_FALSE(budget->data["message"].get<std::string>().empty());
  // Replacing the events leaves the earlier pointers into them dangling, so they must not be used
  // from here on.
  events = advance_collecting(model, model.now() + kMinute);
  EXPECT_EQ(find_event(events, "budget.alert"), nullptr) << "one warning a day";
}

TEST(Nodes, DeletingANodeOrDestroyingABusyInstanceRequeuesItsTask) {
  ClusterModel model = busy_demo();
  const Task* running = first_with(model, TaskStatus::Running);
  ASSERT_NE(running, nullptr);
  const std::string task_id = running->id;
  const int attempt = running->attempt;
  const std::string node_id = running->node_id;
  const int port = running->instance_port;
  ASSERT_TRUE(model.destroy_instance(node_id, port));
  const Task* requeued = model.find_task(task_id);
  EXPECT_EQ(requeued->status, TaskStatus::Pending);
  // Losing its instance counts as a new attempt, as a retry does: 1 becomes 2.
  EXPECT_EQ(requeued->attempt, attempt + 1);
  EXPECT_TRUE(requeued->node_id.empty());
  EXPECT_EQ(model.destroy_instance(node_id, 1).error().status, 404);

  const Task* other = first_with(model, TaskStatus::Running);
  ASSERT_NE(other, nullptr);
  const std::string other_id = other->id;
  const std::string other_node = other->node_id;
  ASSERT_TRUE(model.delete_node(other_node));
  EXPECT_FALSE(model.nodes().contains(other_node));
  EXPECT_EQ(model.find_task(other_id)->status, TaskStatus::Pending);
  EXPECT_EQ(model.delete_node(other_node).error().status, 404);
}

TEST(Nodes, LogsReturnTheNewestLinesAfterAPoint) {
  ClusterModel model("org-demo", "demo", 3, kStart);
  const auto& [id, node] = *model.nodes().begin();
  const auto all = model.node_logs(id, 500, std::nullopt);
  ASSERT_TRUE(all);
  // At least three lines are needed for the index size() - 3 below, which would wrap around on a
  // shorter list.
  ASSERT_GE(all->size(), 10U);
  const auto last5 = model.node_logs(id, 5, std::nullopt);
  ASSERT_EQ(last5->size(), 5U);
  EXPECT_EQ(last5->back().ts, all->back().ts);
  const Millis cut = (*all)[all->size() - 3].ts;
  const auto after = model.node_logs(id, 200, cut);
  for (const auto& line : *after) {
    EXPECT_GT(line.ts, cut);
  }
  // The cut is the third newest line. With 10 lines it is index 7, leaving 8 and 9, or fewer if
  // they share its time.
  EXPECT_LE(after->size(), 2U);
  EXPECT_EQ(model.node_logs("node-missing", 10, std::nullopt).error().status, 404);
}

TEST(SimulatedCluster, LargeScenarioHasItsSize) {
  ClusterModel model("org-large", "large", 1, kStart);
  EXPECT_EQ(model.nodes().size(), 1000U);
  // The tasks are there before any time has passed.
  EXPECT_EQ(model.task_count(), 50'000U);
  model.advance(kStart + 2 * kSecond);
  const auto failed = model.list_tasks({{TaskStatus::Failed}, 200, {}, {}});
  // The list must fill its limit, so at least 200 of the tasks have failed by now.
  ASSERT_EQ(failed.size(), 200U);
  for (const auto& task : failed) {
    EXPECT_EQ(task.status, TaskStatus::Failed);
  }
}

}  // namespace
}  // namespace tarvel::sim::cluster
