/*
 * Tests how cluster events become notifications in each user's list, and how the event hub
 * delivers them. An event names an organisation; the center looks up its users, leaves out those
 * who may not read the cluster or have switched the kind off, and stores an entry for each of the
 * others. Most tests call on_event or notify_user directly and read the result back through list
 * and unread_count, while the last ones go through the hub. Time comes from a callback, so order
 * and coalescing depend on the test's own clock.
 */
#include "simulator/platform/notification_center.hpp"

#include <gtest/gtest.h>

#include "simulator/http/event_hub_impl.hpp"

namespace tarvel::sim {
namespace {

// Googletest builds a new fixture for each test, so lists and preferences start empty. The clock
// and the preferences are declared before the center because it is constructed with them and goes
// on using them while the test changes them.
class NotificationTest : public ::testing::Test {
 protected:
  std::int64_t now_ms = 1'800'000'000'000;
  NotificationPreferences preferences;
  // "outsider" belongs to ent-a but may not read its cluster.
  NotificationCenter center{[](const std::string& org) {
                              // Any organisation other than ent-a has just u3, whose list shows
                              // whether ent-a's events leak out.
                              return org == "ent-a"
                                         ? std::vector<std::string>{"u1", "u2", "outsider"}
                                         : std::vector<std::string>{"u3"};
                            },
                            [](const std::string& user) { return user != "outsider"; }, preferences,
                            [this] { return now_ms; }};

  nlohmann::json all(const std::string& user) {
    return center.list(user, {"", false, 100, 0})["data"];
  }
  std::vector<std::string> types(const std::string& user) {
    std::vector<std::string> out;
    for (const auto& n : all(user)) {
      out.push_back(n["type"]);
    }
    return out;
  }
};

TEST_F(NotificationTest, ClusterHappeningsMapToTheFourTypes) {
  const std::vector<std::pair<ClusterEvent, std::string>> cases = {
      {{"ent-a", "task.completed", {{"taskId", "t1"}}}, "task_completed"},
      {{"ent-a", "task.failed", {{"taskId", "t2"}, {"category", "ACCOUNT_BANNED"}}}, "risk_alert"},
      {{"ent-a", "task.failed", {{"taskId", "t3"}, {"reason", "timeout"}}}, "system"},
      {{"ent-a", "vm.created", {{"vmId", "vm-1"}}}, "vm_event"},
      {{"ent-a", "vm.rebooted", {{"vmId", "vm-2"}}}, "vm_event"},
      {{"ent-a", "budget.alert", {{"message", "90%"}}}, "system"},
  };
  for (const auto& [event, type] : cases) {
    std::size_t before = all("u1").size();
    center.on_event(event);
    auto list = all("u1");
    // Stops the test here if nothing was added, since the next checks index the first entry.
    ASSERT_EQ(list.size(), before + 1) << event.type;
    EXPECT_EQ(list[0]["type"], type) << event.type;
    EXPECT_EQ(list[0]["isRead"], false);
    // Gives each event its own time, so that list[0] is certain to be the one just sent.
    now_ms += 1000;
  }
  EXPECT_EQ(all("u2").size(), cases.size()) << "every user of the organisation";
  EXPECT_TRUE(all("u3").empty()) << "other organisation";
  // Routine happenings like these must leave the list as it was.
  for (std::string quiet :
       {"task.dispatched", "autoscaler.tick", "node.score-refreshed", "chain.progressed"}) {
    center.on_event({"ent-a", quiet, nlohmann::json::object()});
  }
  EXPECT_EQ(all("u1").size(), cases.size());
}

TEST_F(NotificationTest, WhatTellsOfTheClusterReachesOnlyMembersWhoMayReadIt) {
  const std::vector<ClusterEvent> cluster = {
      {"ent-a", "task.completed", {{"taskId", "t1"}}},
      {"ent-a", "task.failed", {{"taskId", "t2"}, {"category", "ACCOUNT_BANNED"}}},
      {"ent-a", "vm.created", {{"vmId", "vm-1"}}},
      {"ent-a", "vm.rebooted", {{"vmId", "vm-2"}}},
      {"ent-a", "node.offline", {{"nodeId", "n-1"}}},
      {"ent-a", "budget.alert", {{"message", "90%"}}},
  };
  for (const auto& event : cluster) {
    center.on_event(event);
  }
  EXPECT_EQ(all("u1").size(), cluster.size());
  EXPECT_TRUE(all("outsider").empty()) << all("outsider");
  // The counter is checked apart from the list, as a hidden entry that still counted would reveal
  // cluster activity.
  EXPECT_EQ(center.unread_count("outsider"), 0U);

  center.on_event({"ent-a", "credential.expiring", {{"message", "API 凭证 7 天后到期"}}});
  EXPECT_EQ(types("outsider"), std::vector<std::string>{"system"})
      << "their own account's matters still reach them";

  EXPECT_TRUE(reads_cluster({"buyer:cluster:read"}));
  EXPECT_TRUE(reads_cluster({"launcher:buyer-cluster:read", "platform:admin"}));
  EXPECT_FALSE(reads_cluster({"buyer:trigger:read", "shared:vm-ops:manage"}));
  EXPECT_FALSE(reads_cluster({}));
}

TEST_F(NotificationTest, BurstsOfTaskEventsAreSummedUpPerMinute) {
  center.on_event({"ent-a", "task.completed", {{"taskId", "t1"}}});
  // t2 to t30 arrive within 29 seconds of t1, so they add no entries of their own.
  for (int i = 2; i <= 30; ++i) {
    now_ms += 1000;
    center.on_event({"ent-a", "task.completed", {{"taskId", "t" + std::to_string(i)}}});
  }
  EXPECT_EQ(all("u1").size(), 1U);
  now_ms += NotificationCenter::kCoalesceMs;
  center.on_event({"ent-a", "task.completed", {{"taskId", "t31"}}});
  auto list = all("u1");
  ASSERT_EQ(list.size(), 2U);
  // The first entry stood for t1 alone; the 29 events held back after it and t31 make 30. The text
  // "t31" does not contain "30", so the two searches cannot be met by the same characters.
  EXPECT_NE(list[0]["body"].get<std::string>().find("30"), std::string::npos) << list[0]["body"];
  EXPECT_NE(list[0]["body"].get<std::string>().find("t31"), std::string::npos);
}

TEST_F(NotificationTest, PreferencesSwitchOffOnlyWhatTheyName) {
  // The keys name single kinds, not the four types: vm.created is dropped for u1, while
  // vm.provision-failed, also a vm_event, still arrives.
  ASSERT_TRUE(preferences.update("u1", {{"vm_created", false}, {"proxy_expiring", true}}));
  center.on_event({"ent-a", "vm.created", {{"vmId", "vm-1"}}});
  center.on_event({"ent-a", "vm.provision-failed", {{"vmId", "vm-2"}}});
  EXPECT_EQ(types("u1"), std::vector<std::string>{"vm_event"});
  EXPECT_EQ(all("u2").size(), 2U);
  auto merged = preferences.update("u1", {{"budget_alert", false}});
  // The extra parentheses around the expected value are needed: the preprocessor would otherwise
  // split the macro's arguments at the commas inside the braces.
  EXPECT_EQ(
      *merged,
      (nlohmann::json{{"vm_created", false}, {"proxy_expiring", true}, {"budget_alert", false}}));
  EXPECT_FALSE(preferences.update("u1", {{"vm_created", 1}}).has_value());
  EXPECT_FALSE(preferences.update("u1", nlohmann::json::array()).has_value());
  EXPECT_EQ(preferences.get("u1").size(), 3U) << "a refused update changes nothing";
}

TEST_F(NotificationTest, ReadStateFiltersAndDeletionArePerUser) {
  center.on_event({"ent-a", "vm.created", {{"vmId", "vm-1"}}});
  now_ms += 1000;
  center.on_event({"ent-a", "budget.alert", {{"message", "x"}}});
  std::string newest = all("u1")[0]["id"];
  std::string oldest = all("u1")[1]["id"];
  EXPECT_EQ(center.unread_count("u1"), 2U);
  EXPECT_TRUE(center.mark_read("u1", oldest));
  EXPECT_FALSE(center.mark_read("u3", oldest)) << "not theirs";
  EXPECT_EQ(center.unread_count("u1"), 1U);
  // Each user has their own read state for the same event, so u1's reading leaves u2 at two.
  EXPECT_EQ(center.unread_count("u2"), 2U);
  auto unread = center.list("u1", {"", true, 100, 0});
  ASSERT_EQ(unread["data"].size(), 1U);
  EXPECT_EQ(unread["data"][0]["id"], newest);
  EXPECT_EQ(center.list("u1", {"vm_event", false, 100, 0})["data"].size(), 1U);
  EXPECT_EQ(center.list("u1", {"", false, 1, 1})["data"][0]["id"], oldest) << "offset";
  // Returns how many entries changed, not how many exist: one of the two was read already.
  EXPECT_EQ(center.mark_all_read("u1"), 1U);
  EXPECT_EQ(center.unread_count("u1"), 0U);
  EXPECT_TRUE(center.remove("u1", newest));
  EXPECT_FALSE(center.remove("u1", newest));
  EXPECT_EQ(all("u1").size(), 1U);
  EXPECT_EQ(all("u2").size(), 2U);
}

TEST_F(NotificationTest, KeepsABoundedNewestFirstList) {
  for (std::size_t i = 0; i < NotificationCenter::kKeepPerUser + 5; ++i) {
    center.notify_user("u1", {"system", "t", "b" + std::to_string(i), ""},
                       now_ms + static_cast<std::int64_t>(i));
  }
  // Sent last but dated before all the others, so it must not reach the head of the list: order
  // follows the timestamp, not arrival.
  center.notify_user("u1", {"system", "late", "old", ""}, now_ms - 10);
  auto list = center.list("u1", {"", false, 500, 0});
  EXPECT_EQ(list["total"], NotificationCenter::kKeepPerUser);
  EXPECT_EQ(list["data"][0]["body"], "b" + std::to_string(NotificationCenter::kKeepPerUser + 4));
}

TEST_F(NotificationTest, SessionAnomaliesNeverPushOutUnreadAlertsOfOtherKinds) {
  // Both drafts have the type "system"; only the last field tells the kinds apart, and the rule
  // for a full list depends on it.
  const NotificationDraft budget{"system", "预算告警", "90%", "budget_alert"};
  const NotificationDraft anomaly{"system", "会话异常", "admin 连续 5 次密码登录失败",
                                  "session_anomaly"};
  for (std::size_t i = 0; i < NotificationCenter::kKeepPerUser; ++i) {
    center.notify_user("u1", budget, now_ms + static_cast<std::int64_t>(i));
  }
  // Counts by title because the type is the same for both kinds. One page of 2000 must hold the
  // whole list, so a larger kKeepPerUser needs a larger limit here.
  auto budget_alerts = [&] {
    std::size_t unread = 0;
    auto listed = center.list("u1", {"", true, 2000, 0});
    for (const auto& n : listed["data"]) {
      unread += n["title"] == budget.title ? 1U : 0U;
    }
    return unread;
  };
  // Must lie after every timestamp of the loop above, which holds while kKeepPerUser is at most
  // 10'000.
  std::int64_t later = now_ms + 10'000;
  center.notify_user("u1", anomaly, later++);
  EXPECT_EQ(budget_alerts(), NotificationCenter::kKeepPerUser) << "the notice itself gave way";

  // What was read may go; then notices only replace one another.
  std::string oldest = center.list("u1", {"", false, 2000, 0})["data"].back()["id"];
  ASSERT_TRUE(center.mark_read("u1", oldest));
  for (int i = 0; i < 3; ++i) {
    center.notify_user("u1", anomaly, later++);
  }
  // The first of the three notices took the place of the one read alert, and the next two each
  // replaced the notice before. That leaves kKeepPerUser - 1 alerts and one notice, all unread.
  EXPECT_EQ(budget_alerts(), NotificationCenter::kKeepPerUser - 1);
  EXPECT_EQ(center.list("u1", {"", false, 2000, 0})["total"], NotificationCenter::kKeepPerUser);
  EXPECT_EQ(center.unread_count("u1"), NotificationCenter::kKeepPerUser) << "one notice kept";

  // Other alerts keep the plain rule: the oldest goes.
  center.notify_user("u1", budget, later++);
  EXPECT_EQ(center.list("u1", {"", false, 2000, 0})["total"], NotificationCenter::kKeepPerUser);
}

TEST(EventHub, NoCallAfterUnsubscribeAndOthersStillGetEvents) {
  InProcessEventHub hub;
  int first = 0;
  int second = 0;
  // The subscription lasts as long as its handle, so b must be kept although nothing uses it
  // again.
  auto a = hub.subscribe([&](const ClusterEvent&) { ++first; });
  auto b = hub.subscribe([&](const ClusterEvent&) { ++second; });
  hub.publish({"o", "t", nullptr});
  a.reset();
  hub.publish({"o", "t", nullptr});
  // Checked without waiting, which relies on publish having called the listeners before it
  // returns.
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
  EXPECT_EQ(hub.listener_count(), 1U);
}

TEST(EventHub, CenterFollowsTheHubUntilDestroyed) {
  InProcessEventHub hub;
  NotificationPreferences preferences;
  {
    // The inner scope destroys the center while the hub and the preferences it was given are still
    // alive.
    NotificationCenter center([](const std::string&) { return std::vector<std::string>{"u1"}; },
                              [](const std::string&) { return true; }, preferences,
                              [] { return std::int64_t{1}; });
    center.attach(hub);
    hub.publish({"o", "vm.created", {{"vmId", "v"}}});
    EXPECT_EQ(center.unread_count("u1"), 1U);
  }
  EXPECT_EQ(hub.listener_count(), 0U);
  // No expectation follows: the call must simply not reach the destroyed center.
  hub.publish({"o", "vm.created", {{"vmId", "v"}}});
}

}  // namespace
}  // namespace tarvel::sim
