// The running service: controls, its simulated-time thread and handlers on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_api.hpp"
#include "simulator/cluster/cluster_service.hpp"

namespace tarvel::sim {
namespace {

using testing::FakeRouter;
using testing::principal_with;
using testing::RecordingHub;

TEST(ClusterServiceControl, AppliesKnownSettingsAndRefusesOthers) {
  RecordingHub hub;
  ClusterService service({"empty", 1, 1.0, {"org-a"}, ""}, hub);
  const auto settings = service.control({{"eventRate", 50}, {"speed", 4}});
  EXPECT_EQ(settings["eventRate"]["org-a"], 50.0);
  EXPECT_EQ(settings["speed"], 4.0);
  EXPECT_TRUE(service.control({{"eventRate", -1}}).contains("error"));
  EXPECT_TRUE(service.control({{"warp", 1}}).contains("error"));
  EXPECT_TRUE(service.control({{"failTask", "ct-none"}}).contains("error"));
}

TEST(ClusterServiceControl, APausedClusterStandsStillFromTheAnswerOn) {
  RecordingHub hub;
  // At this speed the models fall behind the clock between ticks; a pause must not leave them
  // catching up afterwards.
  ClusterService service({"demo", 3, 1000.0, {"org-a"}, ""}, hub);
  service.control({{"eventRate", 20}});
  service.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ASSERT_FALSE(service.control({{"paused", true}}).contains("error"));
  const auto at_pause = hub.events().size();
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(hub.events().size(), at_pause);
  service.stop();
}

TEST(ClusterServiceControl, TheRunningServicePublishesEventsOfItsOrganisations) {
  RecordingHub hub;
  ClusterService service({"empty", 1, 50.0, {"org-a"}, ""}, hub);
  service.control({{"eventRate", 40}});
  service.start();
  for (int i = 0; i < 100 && hub.events().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  service.stop();
  const auto events = hub.events();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.front().org_id, "org-a");
  EXPECT_EQ(events.front().type, "task.failed");
  EXPECT_EQ(events.front().data["failureReason"], "no-cluster-nodes");
}

TEST(ClusterServiceThreads, HandlersRunConcurrentlyWithSimulatedTime) {
  RecordingHub hub;
  ClusterService service({"demo", 3, 20.0, {"org-a", "org-b"}, ""}, hub);
  FakeRouter router;
  service.register_routes(router);
  service.control({{"eventRate", 100}});
  service.start();
  const Principal admin = principal_with("org-a", {"platform:admin"});
  std::atomic<int> unexpected{0};
  std::atomic<int> calls{0};
  const auto worker = [&](int which) {
    for (int i = 0; i < 15; ++i) {
      ApiResponse response;
      switch ((which + i) % 4) {
        case 0:
          response = router.call("GET", "/buyer/cluster/tasks?limit=200", admin);
          break;
        case 1:
          response = router.call("GET", "/buyer/cluster/browser-pool", admin);
          break;
        case 2: {
          const auto failed =
              router.call("GET", "/buyer/cluster/tasks?status=failed&limit=1", admin);
          const std::string id = failed.body["tasks"][0]["id"];
          response = router.call("POST", "/buyer/cluster/tasks/" + id + "/retry", admin);
          if (response.status == 409)
            response.status = 200;  // another thread was first
          break;
        }
        default:
          response = router.call("GET", "/platform/vm-ops/vms", admin);
      }
      ++calls;
      if (response.status != 200)
        ++unexpected;
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back(worker, t);
  for (auto& thread : threads)
    thread.join();
  service.stop();
  EXPECT_EQ(calls.load(), 60);
  EXPECT_EQ(unexpected.load(), 0);
  EXPECT_FALSE(hub.events().empty());
}

TEST(ClusterServiceThreads, ASlowTickHoldsNeitherRequestsNorStopWithoutLimit) {
  RecordingHub hub;
  ClusterService service({"demo", 3, 1000.0, {"org-a"}, ""}, hub);
  FakeRouter router;
  service.register_routes(router);
  // Lagging a thousandfold, a tick covers ten slices, each holding the lock 600 ms longer.
  ASSERT_FALSE(service.control({{"slowTickMs", 600}}).contains("error"));
  service.start();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  using Clock = std::chrono::steady_clock;
  const auto asked = Clock::now();
  const auto response =
      router.call("GET", "/buyer/cluster/nodes", principal_with("org-a", {"platform:admin"}));
  EXPECT_LT(Clock::now() - asked, std::chrono::milliseconds(2500));
  EXPECT_TRUE(response.status == 200 || response.status == 503) << response.status;
  const auto stopping = Clock::now();
  service.stop();
  EXPECT_LT(Clock::now() - stopping, std::chrono::milliseconds(1500));
}

}  // namespace
}  // namespace tarvel::sim
