/*
 * Runs a seeded ClusterModel through simulated time and checks what a node's agent log holds at
 * ordinary and forced pace, while the agent is unreachable, and after it has stopped. Each test
 * picks a node with first_online, changes its rate or state, advances the model and reads the log
 * back through read_logs. The checks compare line counts, timestamps, message prefixes and level
 * words, so lines written between two reads show up as a later or different last line.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "model_fixture.hpp"
#include "simulator/cluster/agent_logs.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::kStart;
using testing::run_until;

// Takes the first match in the map's own order and returns a copy of its id, or an empty string
// when no node is online.
std::string first_online(const ClusterModel& model) {
  for (const auto& [id, node] : model.nodes()) {
    if (node.status == NodeStatus::Online)
      return id;
  }
  return {};
}

// Everything a log request may read of the node right now (empty for an unknown node).
std::vector<LogLine> read_logs(const ClusterModel& model, const std::string& id) {
  // Passing no time bound asks for the newest lines, up to kAgentLogLines of them. An error
  // becomes an empty list, on which back() would be undefined.
  auto page = model.node_logs(id, kAgentLogLines, std::nullopt);
  return page ? std::move(*page) : std::vector<LogLine>{};
}

std::size_t count_starting(const std::vector<LogLine>& lines, const std::string& prefix) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const LogLine& l) { return l.message.starts_with(prefix); }));
}

// The comparison is strict, so a line stamped at the very moment the window opens is left out.
std::size_t lines_since(const std::vector<LogLine>& lines, Millis from) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const LogLine& l) { return l.ts > from; }));
}

TEST(AgentLogs, PaceFollowsTheWorkAndTheControl) {
  ClusterModel model("org-demo", "demo", 5, kStart);
  const std::string id = first_online(model);
  ASSERT_FALSE(id.empty());

  const Millis quiet_from = model.now();
  model.advance(quiet_from + kMinute);
  const auto natural = lines_since(read_logs(model, id), quiet_from);
  // Over 60 seconds the band of 5 to 250 lines means roughly one line every twelve seconds up to
  // about four a second.
  EXPECT_GE(natural, 5U);    // an idle agent still says something every few seconds
  EXPECT_LE(natural, 250U);  // but does not flood its log

  ASSERT_TRUE(model.set_node_log_rate(id, 50.0));
  const Millis fast_from = model.now();
  // 50 lines a second for 5 seconds is 250 lines, and the band of 200 to 320 leaves room for
  // uneven spacing.
  model.advance(fast_from + 5 * kSecond);
  const auto fast = lines_since(read_logs(model, id), fast_from);
  EXPECT_GE(fast, 200U);
  EXPECT_LE(fast, 320U);

  // Passing no rate lifts the forced one. The call answers with the rate now in force, which must
  // equal the one derived from the node's state.
  const auto restored = model.set_node_log_rate(id, std::nullopt);
  ASSERT_TRUE(restored);
  EXPECT_EQ(*restored, ambient_log_rate(model.nodes().at(id)));
  EXPECT_LT(*restored, 50.0);
  EXPECT_EQ(model.set_node_log_rate("node-missing", 1.0).error().status, 404);
}

TEST(AgentLogs, AnUnreachableAgentIsReadFromItsStoredCopyUntilItIsBack) {
  ClusterModel model("org-demo", "demo", 7, kStart);
  const std::string id = first_online(model);
  model.advance(kStart + 10 * kSecond);
  ASSERT_TRUE(model.lose_heartbeat(id));
  EXPECT_EQ(model.nodes().at(id).status, NodeStatus::Error);
  // The node has already left Online for Error, so a second loss conflicts with its state.
  EXPECT_EQ(model.lose_heartbeat(id).error().status, 409);

  const auto stored = read_logs(model, id);
  ASSERT_FALSE(stored.empty());
  // For 30 seconds the last line must keep both its time and its text, and no reconnect attempt
  // may be visible yet.
  model.advance(model.now() + 30 * kSecond);
  const auto still_stored = read_logs(model, id);
  EXPECT_EQ(still_stored.back().ts, stored.back().ts);
  EXPECT_EQ(still_stored.back().message, stored.back().message);
  EXPECT_EQ(count_starting(still_stored, "reconnect attempt"), 0U);

  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Online; }, 5 * kMinute));
  // Once the node is online, the lines from the outage become readable: one loss, several attempts
  // and one return. They must also fit in by time, where equal timestamps are allowed.
  const auto back = read_logs(model, id);
  EXPECT_EQ(count_starting(back, "heartbeat lost"), 1U);
  EXPECT_GE(count_starting(back, "reconnect attempt"), 4U);
  EXPECT_EQ(count_starting(back, "reconnected to control plane"), 1U);
  EXPECT_TRUE(std::is_sorted(back.begin(), back.end(),
                             [](const LogLine& a, const LogLine& b) { return a.ts < b.ts; }));
}

TEST(AgentLogs, AStoppedAgentWritesNothingAndItsStoredCopyStays) {
  ClusterModel model("org-demo", "demo", 11, kStart);
  const std::string id = first_online(model);
  // With a high rate forced before the drain, silence afterwards comes from the stop and not from
  // a slow pace.
  ASSERT_TRUE(model.set_node_log_rate(id, 50.0));
  ASSERT_TRUE(model.drain_node(id));
  ASSERT_TRUE(run_until(
      model, [&] { return model.nodes().at(id).status == NodeStatus::Offline; }, 30 * kMinute));

  const auto stored = read_logs(model, id);
  ASSERT_FALSE(stored.empty());
  EXPECT_EQ(ambient_log_rate(model.nodes().at(id)), 0.0);
  model.advance(model.now() + 30 * kSecond);
  // The comparison below means something only if the node stayed offline for the whole wait.
  ASSERT_EQ(model.nodes().at(id).status, NodeStatus::Offline);
  const auto later = read_logs(model, id);
  ASSERT_EQ(later.size(), stored.size());
  EXPECT_EQ(later.back().ts, stored.back().ts);
  EXPECT_EQ(later.back().message, stored.back().message);
}

TEST(AgentLogs, EachComponentWritesItsLoggersLevelWords) {
  ClusterModel model("org-demo", "demo", 9, kStart);
  const std::string id = first_online(model);
  // Three seconds at 200 lines a second write about 600 lines, of which read_logs returns at most
  // kAgentLogLines.
  ASSERT_TRUE(model.set_node_log_rate(id, 200.0));
  model.advance(kStart + 3 * kSecond);
  for (const auto& line : read_logs(model, id)) {
    // The spelling depends on the component: collectors use upper case, proxy_client must not
    // write "warn", and the others must not write "warning".
    if (line.component == "collectors") {
      EXPECT_TRUE(line.level == "INFO" || line.level == "WARN" || line.level == "DEBUG" ||
                  line.level == "ERROR")
          << line.level;
    } else if (line.component == "proxy_client") {
      EXPECT_NE(line.level, "warn");
    } else {
      EXPECT_NE(line.level, "warning");
    }
  }
}

}  // namespace
}  // namespace tarvel::sim::cluster
