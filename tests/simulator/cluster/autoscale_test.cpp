#include <gtest/gtest.h>

#include "model_fixture.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::kStart;

TEST(AutoscaleConfig, APartialUpdateKeepsTheFieldsNotSent) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  ASSERT_TRUE(model.update_autoscale({{"alertEmailEnabled", true},
                                      {"alertEmailTo", "ops@example.com"},
                                      {"preferredRegions", {"eu-west-1", "us-east-1"}}}));
  const nlohmann::json before = autoscale_json(model.autoscale());

  // The budget form sends only its four fields.
  const auto saved = model.update_autoscale({{"dailyBudgetUsd", 20},
                                             {"monthlyBudgetUsd", 0},
                                             {"warnAtPct", 75},
                                             {"pauseOnOverage", false}});
  ASSERT_TRUE(saved);
  nlohmann::json expected = before;
  expected["dailyBudgetUsd"] = 20.0;
  expected["monthlyBudgetUsd"] = 0.0;
  expected["warnAtPct"] = 75.0;
  expected["pauseOnOverage"] = false;
  EXPECT_EQ(autoscale_json(model.autoscale()), expected);
  EXPECT_EQ(autoscale_json(model.autoscale())["preferredRegions"],
            nlohmann::json({"eu-west-1", "us-east-1"}));

  // Null clears an optional text; a policy save without maxNodes keeps it.
  ASSERT_TRUE(model.update_autoscale({{"alertEmailTo", nullptr}, {"minNodes", 3}}));
  EXPECT_FALSE(model.autoscale().alert_email_to);
  EXPECT_EQ(model.autoscale().min_nodes, 3);
  EXPECT_EQ(model.autoscale().max_nodes, before["maxNodes"].get<int>());
}

TEST(AutoscaleConfig, InvalidUpdatesAreRefusedWhole) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const nlohmann::json before = autoscale_json(model.autoscale());
  const std::vector<nlohmann::json> refused = {
      {{"minNodes", 9}, {"maxNodes", 3}},
      {{"minNodes", 50}},  // above the stored maximum
      {{"targetDrainMinutes", 0}},
      {{"targetDrainMinutes", -2}},
      {{"minNodes", 2.5}},
      {{"enabled", "yes"}},
      {{"dailyBudgetUsd", -1}},
      {{"preferredRegions", "us-east-1"}},
      {{"warnAtPct", 70}, {"alertWebhookUrl", 5}},
      nlohmann::json::array(),
  };
  for (const auto& patch : refused) {
    const auto outcome = model.update_autoscale(patch);
    ASSERT_FALSE(outcome) << patch.dump();
    EXPECT_EQ(outcome.error().status, 400);
    EXPECT_FALSE(outcome.error().message.empty());
    EXPECT_EQ(autoscale_json(model.autoscale()), before) << patch.dump();
  }
}

TEST(AutoscaleConfig, TheAutoscalerOrdersANodeWhenBelowItsMinimum) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const auto vms_before = model.vms().size();
  ASSERT_TRUE(model.update_autoscale({{"minNodes", 12}, {"maxNodes", 20}}));
  nlohmann::json tick;
  for (Millis t = kStart; t <= kStart + 70 * kSecond && tick.is_null(); t += kSecond) {
    for (const auto& e : model.advance(t)) {
      if (e.type == "autoscaler.tick")
        tick = e.data;
    }
  }
  ASSERT_FALSE(tick.is_null());
  EXPECT_EQ(tick["decision"], "scale-up");
  EXPECT_EQ(model.vms().size(), vms_before + 1);
  EXPECT_EQ(model.vms().back().provision_phase, "creating");

  // Switched off, it only holds.
  ASSERT_TRUE(model.update_autoscale({{"enabled", false}}));
  nlohmann::json held;
  for (Millis t = model.now(); t <= kStart + 140 * kSecond; t += kSecond) {
    for (const auto& e : model.advance(t)) {
      if (e.type == "autoscaler.tick")
        held = e.data;
    }
  }
  EXPECT_EQ(held["decision"], "hold");
  EXPECT_EQ(model.vms().size(), vms_before + 1);
}

}  // namespace
}  // namespace tarvel::sim::cluster
