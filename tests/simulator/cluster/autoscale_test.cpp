/*
 * Checks how autoscale settings are stored and what the autoscaler and the budget guard then do
 * with them. Patches go in as JSON through update_autoscale and are read back with autoscale_json
 * or autoscale(), so the configuration tests need no simulated time. The behaviour tests advance
 * the model far enough for a tick or an alert, then look at events, machines, node states and task
 * counts. Settings stay in the model, so the later steps of a test build on its earlier patches.
 */
#include <gtest/gtest.h>

#include "model_fixture.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::advance_collecting;
using testing::find_event;
using testing::kStart;
using testing::run_until;

TEST(AutoscaleConfig, APartialUpdateKeepsTheFieldsNotSent) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  ASSERT_TRUE(model.update_autoscale({{"alertEmailEnabled", true},
                                      {"alertEmailTo", "ops@example.com"},
                                      {"preferredRegions", {"eu-west-1", "us-east-1"}}}));
  // Taken after the first patch, so the snapshot already holds the e-mail and region values that
  // the budget patch must leave alone.
  const nlohmann::json before = autoscale_json(model.autoscale());

  // The budget form sends only its four fields.
  const auto saved = model.update_autoscale({{"dailyBudgetUsd", 20},
                                             {"monthlyBudgetUsd", 0},
                                             {"warnAtPct", 75},
                                             {"pauseOnOverage", false}});
  ASSERT_TRUE(saved);
  // The expected document is the old one with four keys replaced. Comparing whole documents also
  // catches a change to a field that nobody sent.
  nlohmann::json expected = before;
  // The patch sent an integer; the JSON library compares numbers by value, so 20 and 20.0 are
  // equal.
  expected["dailyBudgetUsd"] = 20.0;
  expected["monthlyBudgetUsd"] = 0.0;
  expected["warnAtPct"] = 75.0;
  expected["pauseOnOverage"] = false;
  EXPECT_EQ(autoscale_json(model.autoscale()), expected);
  // The JSON library reads a braced pair of strings as a two-item array, not as a key with its
  // value, so this checks both regions and their order.
  EXPECT_EQ(autoscale_json(model.autoscale())["preferredRegions"],
            nlohmann::json({"eu-west-1", "us-east-1"}));

  // Null clears an optional text; a policy save without maxNodes keeps it.
  ASSERT_TRUE(model.update_autoscale({{"alertEmailTo", nullptr}, {"minNodes", 3}}));
  EXPECT_FALSE(model.autoscale().alert_email_to);
  // The node bounds are optional values, so comparing them with a plain number also fails when
  // they are absent.
  EXPECT_EQ(model.autoscale().min_nodes, 3);
  EXPECT_EQ(model.autoscale().max_nodes, before["maxNodes"].get<int>());
}

TEST(AutoscaleConfig, InvalidUpdatesAreRefusedWhole) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const nlohmann::json before = autoscale_json(model.autoscale());
  // Some entries pair a good value with a bad one, such as warnAtPct 70 with a numeric
  // alertWebhookUrl. They show that the good half is not stored when the other half is refused.
  // The last entry is an array and so not an object of fields at all.
  const std::vector<nlohmann::json> refused = {
      {{"minNodes", 9}, {"maxNodes", 3}},
      {{"minNodes", 50}},  // above the stored maximum
      {{"targetDrainMinutes", 0}},
      {{"targetDrainMinutes", -2}},
      {{"minNodes", 2.5}},
      {{"minNodes", -1}},
      {{"maxNodes", 3'000'000'000LL}},  // beyond an int
      {{"maxNodes", 10'001}},           // more nodes than an organisation may hold
      {{"maxNodes", 1e300}},
      {{"scaleUpQueueDepth", -1}},
      {{"scaleDownIdleMinutes", 1e300}},  // would overflow as milliseconds
      {{"enabled", "yes"}},
      {{"dailyBudgetUsd", -1}},
      {{"monthlyBudgetUsd", 2e9}},
      {{"warnAtPct", 101}},
      {{"preferredRegions", "us-east-1"}},
      {{"preferredRegions", {"eu-west-1", "eu-west-1"}}},
      {{"preferredRegions", {"../etc"}}},
      {{"warnAtPct", 70}, {"alertWebhookUrl", 5}},
      {{"alertWebhookEnabled", true}, {"alertWebhookUrl", "ftp://files.example.com"}},
      {{"alertWebhookEnabled", true}, {"alertWebhookUrl", "javascript:alert(1)"}},
      {{"alertEmailEnabled", true}, {"alertEmailTo", "ops@example.com, oncall@localhost"}},
      nlohmann::json::array(),
  };
  // One model serves for the whole list. This works because each refusal must leave the settings
  // equal to the same snapshot, so no entry affects the next.
  for (const auto& patch : refused) {
    const auto outcome = model.update_autoscale(patch);
    // Stops the test before error() is read from a result that has none, and prints the patch
    // concerned.
    ASSERT_FALSE(outcome) << patch.dump();
    EXPECT_EQ(outcome.error().status, 400);
    EXPECT_FALSE(outcome.error().message.empty());
    EXPECT_EQ(autoscale_json(model.autoscale()), before) << patch.dump();
  }
  // The edges themselves are taken.
  for (const nlohmann::json& patch :
       {nlohmann::json{{"maxNodes", 10'000}, {"minNodes", 0}},
        nlohmann::json{{"warnAtPct", 100}, {"dailyBudgetUsd", 1e9}},
        nlohmann::json{{"alertWebhookUrl", "HTTPS://HOOKS.EXAMPLE.COM/x"},
                       {"alertEmailTo", "a@b.cn, c@d.com"}},
        nlohmann::json{{"targetDrainMinutes", nullptr}, {"scaleDownIdleMinutes", 0}}}) {
    // These patches are stored, so each is judged on top of the ones before it: the bounds 0 and
    // 10,000 from the first are still in force when the last one arrives.
    EXPECT_TRUE(model.update_autoscale(patch)) << patch.dump();
  }
}

TEST(AutoscaleConfig, ASwitchedOffChannelsTextIsKeptUncheckedUntilSwitchedOn) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  // The text "bad" is neither a mail address nor a web address, yet it must be stored because both
  // switches are off.
  const auto off = model.update_autoscale({{"alertEmailEnabled", false},
                                           {"alertEmailTo", "bad"},
                                           {"alertWebhookEnabled", false},
                                           {"alertWebhookUrl", "bad"}});
  // The streamed message is evaluated only when the assertion fails, so error() is not read from a
  // successful result.
  ASSERT_TRUE(off) << off.error().message;
  EXPECT_EQ(model.autoscale().alert_email_to, "bad");
  EXPECT_EQ(model.autoscale().alert_webhook_url, "bad");
  // Switching on is checked against what is stored, even when the text is not sent again.
  for (const char* channel : {"alertEmailEnabled", "alertWebhookEnabled"}) {
    // Only the switch is sent. The refusal must leave both channels off, so the second pass starts
    // from the same state as the first.
    const auto on = model.update_autoscale({{channel, true}});
    ASSERT_FALSE(on) << channel;
    EXPECT_EQ(on.error().status, 400);
    EXPECT_FALSE(model.autoscale().alert_email_enabled || model.autoscale().alert_webhook_enabled);
  }
  // Text sent together with the switch replaces the stored "bad" before the check, so this patch
  // is accepted.
  EXPECT_TRUE(model.update_autoscale(
      {{"alertWebhookEnabled", true}, {"alertWebhookUrl", "https://hooks.example.com/x"}}));
}

namespace {

// Counts nodes in every state but Offline and Draining, so a node in Error is included.
int serving_nodes(const ClusterModel& model) {
  return static_cast<int>(std::ranges::count_if(model.nodes(), [](const auto& entry) {
    return entry.second.status != NodeStatus::Offline &&
           entry.second.status != NodeStatus::Draining;
  }));
}

// Advances 61 seconds and returns the data of the first tick in that window. Without a tick the
// result is a null document, whose "decision" is null too, so a comparison with a text fails
// instead of throwing.
nlohmann::json next_tick(ClusterModel& model) {
  const auto events = advance_collecting(model, model.now() + kMinute + kSecond);
  const ModelEvent* tick = find_event(events, "autoscaler.tick");
  return tick ? tick->data : nlohmann::json();
}

}  // namespace

TEST(Autoscaler, ARaisedMinimumIsOrderedAtOnceInThePreferredRegions) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  // New orders are appended to the machine list, so its old length marks where they begin.
  const auto vms_before = model.vms().size();
  const int serving = serving_nodes(model);
  ASSERT_TRUE(model.update_autoscale({{"minNodes", serving + 4},
                                      {"maxNodes", 40},
                                      {"preferredRegions", {"cn-north-1", "ap-southeast-1"}}}));
  // The minimum lies four above the serving count. With 10 nodes serving it would be 14, and a
  // single tick must order all four machines.
  EXPECT_EQ(next_tick(model)["decision"], "scale-up");
  ASSERT_EQ(model.vms().size(), vms_before + 4);
  std::map<std::string, int> regions;
  // Walks only the machines added since the count was taken. Comparing the whole map below also
  // rules out a third region.
  for (auto vm = model.vms().begin() + static_cast<std::ptrdiff_t>(vms_before);
       vm != model.vms().end(); ++vm)
    ++regions[vm->region];
  // Neither region had a node: the four machines are spread over the two.
  EXPECT_EQ(regions, (std::map<std::string, int>{{"ap-southeast-1", 2}, {"cn-north-1", 2}}));

  // Machines on their way count: the next tick orders nothing more.
  next_tick(model);
  EXPECT_EQ(model.vms().size(), vms_before + 4);
  // Within two simulated minutes the new machines have registered as nodes.
  EXPECT_TRUE(run_until(
      model, [&] { return serving_nodes(model) >= serving + 3; }, 2 * kMinute));

  // Switched off, it only holds.
  ASSERT_TRUE(model.update_autoscale({{"enabled", false}, {"minNodes", serving + 10}}));
  // The new minimum is far above what is serving and would call for machines if the switch were
  // on, so "hold" shows that the switch takes precedence.
  EXPECT_EQ(next_tick(model)["decision"], "hold");
}

TEST(Autoscaler, ALoweredMaximumDrainsNodes) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const int serving = serving_nodes(model);
  // Keeps the maximum set below, serving - 2, at 1 or more, so that it does not fall under the
  // minimum of 1.
  ASSERT_GT(serving, 2);
  ASSERT_TRUE(model.update_autoscale(
      {{"minNodes", 1}, {"maxNodes", serving - 2}, {"scaleDownIdleMinutes", nullptr}}));
  // The cluster is two nodes over its maximum and each of these two ticks must shrink it. With 10
  // serving and a maximum of 8, the count must be exactly 8 afterwards, and the third tick must
  // not go further.
  EXPECT_EQ(next_tick(model)["decision"], "scale-down");
  EXPECT_EQ(next_tick(model)["decision"], "scale-down");
  EXPECT_EQ(serving_nodes(model), serving - 2);
  EXPECT_NE(next_tick(model)["decision"], "scale-down");
}

TEST(Budgets, AMonthlyOverageAlertsOnTheChosenChannelsAndPausesDispatch) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  ASSERT_TRUE(
      model.update_autoscale({{"monthlyBudgetUsd", 0.01},
                              {"pauseOnOverage", true},
                              {"alertEmailEnabled", true},
                              {"alertEmailTo", "a@example.com, b@example.com"},
                              {"alertWebhookEnabled", true},
                              {"alertWebhookUrl", "https://hooks.example.com/secret-token"}}));
  // The monthly budget of 0.01 is so small that ten simulated seconds are enough to find it
  // exceeded.
  const auto events = advance_collecting(model, model.now() + 10 * kSecond);
  const ModelEvent* alert = find_event(events, "budget.alert");
  ASSERT_NE(alert, nullptr);
  const std::string message = alert->data["message"];
  // The text must name the monthly budget and give the number of mail recipients, here two from
  // the comma-separated list.
  EXPECT_NE(message.find("月预算"), std::string::npos) << message;
  EXPECT_NE(message.find("邮件 2 位收件人"), std::string::npos) << message;
  EXPECT_EQ(message.find("secret-token"), std::string::npos) << "the webhook address stays private";
  // Array comparison respects order, so email has to come before webhook.
  EXPECT_EQ(alert->data["channels"], nlohmann::json({"email", "webhook"}));
  EXPECT_TRUE(model.budget_paused());

  // Paused: whatever waits keeps waiting.
  const auto dispatched = [&] {
    // Counts tasks that hold a place on a node, whether already running or not. It is called again
    // for each check, so it reads the current state.
    return model.count_with_status(TaskStatus::Dispatched) +
           model.count_with_status(TaskStatus::Running);
  };
  // The pause stops new dispatches but lets tasks already placed finish, hence the wait. The
  // result is not used because the next line checks the same condition.
  run_until(
      model, [&] { return dispatched() == 0; }, 10 * kMinute);
  EXPECT_EQ(dispatched(), 0U);
  advance_collecting(model, model.now() + kMinute);
  EXPECT_EQ(dispatched(), 0U);
  // Without waiting tasks, the zero above could simply mean that there was nothing to dispatch.
  EXPECT_GT(model.count_with_status(TaskStatus::Pending), 0U);

  // Switching the pause off lets work flow again.
  ASSERT_TRUE(model.update_autoscale({{"pauseOnOverage", false}}));
  // The budget is still 0.01 and still exceeded, so it is the changed flag alone that lets tasks
  // go out again.
  EXPECT_TRUE(run_until(
      model, [&] { return dispatched() > 0; }, kMinute));
}

}  // namespace
}  // namespace tarvel::sim::cluster
