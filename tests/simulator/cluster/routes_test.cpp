// The cluster's routes as the console calls them: scopes, filters and answer shapes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fake_api.hpp"
#include "simulator/cluster/cluster_service.hpp"

namespace tarvel::sim {
namespace {

using testing::FakeRouter;
using testing::principal_with;
using testing::RecordingHub;

// Default scopes for the helpers below, so tests that are not about permissions are not refused.
// It includes platform:admin, so a test of narrower rights must pass its own list.
const std::vector<std::string> kAll = {"platform:admin", "buyer:cluster:read",
                                       "buyer:cluster:manage", "shared:vm-ops:manage"};

// Gives each test its own service and router, so a drained node or a saved setting never reaches
// the next test. Simulated time is not started here; a test that needs it calls start() itself.
class ClusterRoutes : public ::testing::Test {
 protected:
  ClusterRoutes()
      : service({"demo", 1, 1.0, {"org-demo", "org-acme"}, "http://127.0.0.1:4200"}, hub) {
    // Must come before the first call: the router answers through the handlers registered here.
    service.register_routes(router);
  }
  ApiResponse get(const std::string& target, const std::vector<std::string>& scopes = kAll,
                  const std::string& org = "org-demo") {
    return router.call("GET", target, principal_with(org, scopes));
  }
  // Acts for org-demo whatever the scopes are; use router.call directly for another organisation
  // or for a caller without a principal. The body defaults to JSON null.
  ApiResponse send(const std::string& method, const std::string& target,
                   nlohmann::json body = nullptr, const std::vector<std::string>& scopes = kAll) {
    return router.call(method, target, principal_with("org-demo", scopes), std::move(body));
  }

  // Declaration order matters: the hub is handed to the service's constructor, so it has to be
  // built first, and it is destroyed after the service.
  RecordingHub hub;
  ClusterService service;
  FakeRouter router;
};

TEST_F(ClusterRoutes, ScopesAreCheckedOnEveryRoute) {
  const std::vector<std::string> read_only = {"buyer:cluster:read"};
  const std::vector<std::string> vm_ops = {"shared:vm-ops:manage"};
  // Copied before the refused calls and compared at the end, so a handler that changed the node
  // before checking the scope would be caught.
  const auto first_node = get("/buyer/cluster/nodes").body["nodes"][0];
  const std::string node = first_node["id"];
  struct Case {
    std::string method, target;
    std::vector<std::string> scopes;
    int status;
  };
  // Reading and changing need different scopes, and platform:admin is enough by itself for the
  // summary. The vm-ops scope lists machines but may not rotate certificates platform-wide. The
  // retry case names a task "x" and still expects 403, so the scope decides before the id does.
  const std::vector<Case> cases = {
      {"GET", "/buyer/cluster/stats/summary", read_only, 200},
      {"GET", "/buyer/cluster/stats/summary", vm_ops, 403},
      {"GET", "/buyer/cluster/stats/summary", {"platform:admin"}, 200},
      {"GET", "/buyer/cluster/tasks", {}, 403},
      {"POST", "/buyer/cluster/nodes/" + node + "/drain", read_only, 403},
      {"DELETE", "/buyer/cluster/nodes/" + node, read_only, 403},
      {"PUT", "/buyer/cluster/autoscale", read_only, 403},
      {"POST", "/buyer/cluster/vm-fleet", read_only, 403},
      {"POST", "/buyer/cluster/tasks/x/retry", read_only, 403},
      {"GET", "/platform/vm-ops/vms", read_only, 403},
      {"GET", "/platform/vm-ops/vms", vm_ops, 200},
      {"POST", "/platform/vm-ops/rotate-certs?scope=platform", vm_ops, 403},
  };
  for (const auto& c : cases) {
    const auto response = router.call(c.method, c.target, principal_with("org-demo", c.scopes),
                                      nlohmann::json::object());
    EXPECT_EQ(response.status, c.status) << c.method << " " << c.target;
    if (response.status == 403) {
      EXPECT_TRUE(response.body["message"].is_string());
    }
  }
  // No principal at all is 401, while a known caller with an empty scope list got 403 above.
  EXPECT_EQ(router.call("GET", "/buyer/cluster/tasks", std::nullopt).status, 401);
  EXPECT_EQ(get("/buyer/cluster/nodes").body["nodes"][0], first_node)
      << "the refused drain and delete changed nothing";
}

// The long lists are written field by field; they must read exactly as the document writer
// would have written them (key order, escapes, numbers), records with optional fields included.
TEST_F(ClusterRoutes, ListsWrittenAsTextAreTheDocumentWritersOwn) {
  // Instances at work (with progress) come once simulated time runs; it then stands still, so
  // the answers below describe one state.
  const auto pool_text = [this] { return get("/buyer/cluster/browser-pool").raw.value_or(""); };
  // Needed because a fresh service has no instance with progress yet; the loop below waits for
  // one. It sleeps at most 500 * 20 ms = 10 s and does not fail by itself: the later check for
  // "progress" reports a wait that ran out.
  service.start();
  for (int i = 0; i < 500 && pool_text().find("\"progress\"") == std::string::npos; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Pausing comes after the wait and before the ids are read, so the node and machine picked below
  // still exist when their own pages are fetched.
  ASSERT_FALSE(service.control({{"paused", true}}).contains("error"));
  const std::string node = get("/buyer/cluster/nodes").body["nodes"][0]["id"];
  const std::string vm = get("/buyer/cluster/vm-fleet").body[0]["id"];
  const std::vector<std::string> targets = {
      "/buyer/cluster/nodes",         "/buyer/cluster/nodes?status=provisioning",
      "/buyer/cluster/nodes/scores",  "/buyer/cluster/browser-pool",
      "/buyer/cluster/vm-fleet",      "/platform/vm-ops/vms",
      "/buyer/cluster/nodes/" + node, "/buyer/cluster/vm-fleet/" + vm};
  for (const auto& target : targets) {
    const auto answer = get(target);
    ASSERT_EQ(answer.status, 200) << target;
    // Stops here if the route gave no text, since the next line dereferences the optional.
    ASSERT_TRUE(answer.raw) << target;
    // A byte-for-byte comparison: a different key order, escape or number format fails even when
    // both texts mean the same JSON.
    EXPECT_EQ(answer.body.dump(), *answer.raw) << target;
  }
  // What the text above must cover: a provisioning node's reason (not ASCII), pools with
  // working instances, machines with and without a node.
  EXPECT_TRUE(get("/buyer/cluster/nodes?status=provisioning").raw->find("admissionReason") !=
              std::string::npos);
  EXPECT_NE(pool_text().find("\"progress\""), std::string::npos);
  const std::string fleet = *get("/buyer/cluster/vm-fleet").raw;
  EXPECT_NE(fleet.find("\"node\""), std::string::npos);
  // Ends the run begun by start() before the fixture is torn down.
  service.stop();
}

TEST_F(ClusterRoutes, TaskListFiltersByStatusAndLimit) {
  const auto failed = get("/buyer/cluster/tasks?status=failed&limit=20");
  ASSERT_EQ(failed.status, 200);
  // Exactly 20 means the seeded history holds at least 20 failed tasks and the limit cuts the list
  // there.
  ASSERT_EQ(failed.body["tasks"].size(), 20U);
  // Checks newest-first order by comparing the timestamps as text, which works as long as they
  // share one fixed-width format. Equal times are allowed, and the empty start value skips the
  // first task.
  std::string previous;
  for (const auto& task : failed.body["tasks"]) {
    EXPECT_EQ(task["status"], "failed");
    EXPECT_TRUE(task["failureReason"].is_string());
    if (!previous.empty()) {
      EXPECT_LE(task["createdAt"].get<std::string>(), previous);
    }
    previous = task["createdAt"];
  }
  // A comma-separated status is a union. Comparing sets proves both that each status occurs and
  // that no other one slips in.
  const auto both = get("/buyer/cluster/tasks?status=completed,cancelled&limit=500");
  std::set<std::string> statuses;
  for (const auto& task : both.body["tasks"])
    statuses.insert(task["status"]);
  EXPECT_EQ(statuses, (std::set<std::string>{"completed", "cancelled"}));
  EXPECT_EQ(get("/buyer/cluster/tasks?status=all&limit=7").body["tasks"].size(), 7U);
  // An unknown status is an error, not an empty list, so a typing mistake is not read as "no such
  // tasks".
  EXPECT_EQ(get("/buyer/cluster/tasks?status=done").status, 400);
  // Limits out of range are refused rather than clamped: 500 is accepted above, while 0, -3 and
  // 1001 are not, nor is text.
  for (const char* limit : {"0", "abc", "1001", "-3"}) {
    EXPECT_EQ(get(std::string("/buyer/cluster/tasks?limit=") + limit).status, 400) << limit;
  }
}

// Follows one task through failed, pending and cancelled. The steps depend on each other: the
// second retry conflicts because the first has already made the task pending, and the cancel then
// acts on that pending task.
TEST_F(ClusterRoutes, RetryAndCancelAnswerWithTheChangedTask) {
  const std::string failed =
      get("/buyer/cluster/tasks?status=failed&limit=1").body["tasks"][0]["id"];
  const auto retried = send("POST", "/buyer/cluster/tasks/" + failed + "/retry");
  ASSERT_EQ(retried.status, 200);
  EXPECT_EQ(retried.body["status"], "pending");
  // The retried task must lead the pending list, so the console shows it without paging.
  EXPECT_EQ(get("/buyer/cluster/tasks?status=pending&limit=500").body["tasks"][0]["id"], failed);
  const auto again = send("POST", "/buyer/cluster/tasks/" + failed + "/retry");
  EXPECT_EQ(again.status, 409);
  EXPECT_TRUE(again.body["message"].is_string());
  EXPECT_EQ(send("POST", "/buyer/cluster/tasks/" + failed + "/cancel").body["status"], "cancelled");
  EXPECT_EQ(send("POST", "/buyer/cluster/tasks/nope/cancel").status, 404);
}

TEST_F(ClusterRoutes, NodeListFiltersAndActionsShowOnTheNextRead) {
  const auto all = get("/buyer/cluster/nodes").body["nodes"];
  // This list is also the baseline for the count after the delete further down.
  ASSERT_GE(all.size(), 8U);
  const std::string region = all[0]["region"];
  const auto in_region = get("/buyer/cluster/nodes?region=" + region).body["nodes"];
  for (const auto& node : in_region) {
    EXPECT_EQ(node["region"], region);
  }
  const auto provisioning = get("/buyer/cluster/nodes?status=provisioning").body["nodes"];
  ASSERT_EQ(provisioning.size(), 1U);
  EXPECT_TRUE(provisioning[0]["admissionReason"].is_string());
  // Statuses are a fixed set, so an unknown one is 400; a region is just matched, so an unknown
  // one gives an empty list.
  EXPECT_EQ(get("/buyer/cluster/nodes?status=sleeping").status, 400);
  EXPECT_TRUE(get("/buyer/cluster/nodes?region=mars-1").body["nodes"].empty());

  // Picks an online node, drains it and then deletes it, reading the lists after each step. The
  // draining list must hold this node alone, which also means that no seeded node starts out
  // draining.
  const std::string online = get("/buyer/cluster/nodes?status=online").body["nodes"][0]["id"];
  EXPECT_EQ(
      send("POST", "/buyer/cluster/nodes/" + online + "/drain", nlohmann::json::object()).status,
      200);
  const auto draining = get("/buyer/cluster/nodes?status=draining").body["nodes"];
  ASSERT_EQ(draining.size(), 1U);
  EXPECT_EQ(draining[0]["id"], online);
  EXPECT_EQ(send("DELETE", "/buyer/cluster/nodes/" + online).status, 204);
  // One fewer than the baseline: with 8 nodes before, 7 remain.
  EXPECT_EQ(get("/buyer/cluster/nodes").body["nodes"].size(), all.size() - 1);
  EXPECT_EQ(get("/buyer/cluster/nodes/" + online).status, 404);
}

TEST_F(ClusterRoutes, LogsHonourLimitAndAfter) {
  const std::string node = get("/buyer/cluster/nodes?status=online").body["nodes"][0]["id"];
  const auto page = get("/buyer/cluster/nodes/" + node + "/logs?limit=200");
  ASSERT_EQ(page.status, 200);
  // A reference into page, which has to stay alive while entries is used.
  const auto& entries = page.body["entries"];
  // More than three lines are needed for limit=3 to cut anything and for the second-last entry to
  // exist.
  ASSERT_GT(entries.size(), 3U);
  for (const auto& line : entries) {
    for (const char* key : {"ts", "level", "component", "message"}) {
      EXPECT_TRUE(line[key].is_string());
    }
  }
  EXPECT_EQ(get("/buyer/cluster/nodes/" + node + "/logs?limit=3").body["entries"].size(), 3U);
  // The bound is exclusive: asking for lines after the second-last timestamp must return just the
  // last line. This relies on the log running oldest first and on its last two timestamps being
  // different.
  const std::string cut = entries[entries.size() - 2]["ts"];
  const auto after = get("/buyer/cluster/nodes/" + node + "/logs?after=" + cut).body["entries"];
  ASSERT_EQ(after.size(), 1U);
  EXPECT_EQ(after[0], entries.back());
  EXPECT_EQ(get("/buyer/cluster/nodes/" + node + "/logs?after=yesterday").status, 400);
  EXPECT_EQ(get("/buyer/cluster/nodes/missing/logs").status, 404);
}

TEST_F(ClusterRoutes, SummaryAndPoolCarryTheirFigures) {
  const auto summary = get("/buyer/cluster/stats/summary").body;
  EXPECT_EQ(summary["trend"].size(), 24U);
  // These figures are tied to the seeded cluster and change with it: 6 of its 8 nodes are online,
  // and one of the other two is the provisioning node the node list test finds.
  EXPECT_EQ(summary["onlineNodes"], 6);
  EXPECT_EQ(summary["totalNodes"], 8);
  EXPECT_GT(summary["todayCostUsd"].get<double>(), 0);
  // The per-type counts must add up to 900, so a task missing from the breakdown or counted twice
  // shows here.
  int type_total = 0;
  for (const auto& type : summary["taskTypeBreakdown"])
    type_total += type["count"].get<int>();
  EXPECT_EQ(type_total, 900);

  const auto pool = get("/buyer/cluster/browser-pool").body;
  const auto& totals = pool["totals"];
  // The safe figure is what remains of the effective capacity after active instances: with 40
  // effective and 15 active it would be 25.
  EXPECT_EQ(totals["safe"], totals["effective"].get<int>() - totals["active"].get<int>());
  // The pool total counts instances on online nodes; adding those of a draining or provisioning
  // node would break the equality.
  int current = 0;
  for (const auto& node : pool["byNode"]) {
    if (node["status"] == "online")
      current += node["currentInstances"].get<int>();
    // The instances key is left out when a node is not live, so a reader must test for it instead
    // of expecting an empty list.
    EXPECT_EQ(node.contains("instances"), node["live"].get<bool>());
  }
  EXPECT_EQ(totals["current"], current);
  const auto util = get("/buyer/cluster/browser-pool/utilization?hours=24").body;
  EXPECT_FALSE(util["cluster"].empty());
  EXPECT_EQ(get("/buyer/cluster/browser-pool/utilization?hours=48").status, 400);
}

TEST_F(ClusterRoutes, AutoscaleSavesKeepUnsentFields) {
  ASSERT_EQ(send("PUT", "/buyer/cluster/autoscale", {{"preferredRegions", {"eu-west-1"}}}).status,
            200);
  // Sends the budget alone. The regions saved just before must survive, so a save merges into the
  // stored settings instead of replacing them.
  const auto saved = send("PUT", "/buyer/cluster/autoscale", {{"dailyBudgetUsd", 12.5}});
  ASSERT_EQ(saved.status, 200);
  const auto read = get("/buyer/cluster/autoscale").body;
  // The answer to a save is the full stored record, not an echo of the fields sent.
  EXPECT_EQ(read, saved.body);
  EXPECT_EQ(read["preferredRegions"], nlohmann::json({"eu-west-1"}));
  EXPECT_EQ(read["dailyBudgetUsd"], 12.5);
  EXPECT_EQ(send("PUT", "/buyer/cluster/autoscale", {{"minNodes", 99}}).status, 400);
  // The summary takes its budget from the same settings, and the refused minNodes save has left it
  // at 12.5.
  EXPECT_EQ(get("/buyer/cluster/stats/summary").body["dailyBudgetUsd"], 12.5);
}

TEST_F(ClusterRoutes, ArtifactDownloadsNeedTheirSignature) {
  const std::string failed =
      get("/buyer/cluster/tasks?status=failed&limit=1").body["tasks"][0]["id"];
  const auto list = get("/buyer/cluster/tasks/" + failed + "/artifacts").body["artifacts"];
  ASSERT_EQ(list.size(), 3U);
  std::string url;
  for (const auto& artifact : list) {
    EXPECT_EQ(artifact["status"], "committed");
    // A SHA-256 digest written in hexadecimal is 64 characters.
    EXPECT_EQ(artifact["sha256"].get<std::string>().size(), 64U);
    if (artifact["kind"] == "screenshot")
      url = artifact["downloadUrl"];
  }
  // Download links are absolute, but the router matches paths without host and API prefix, so both
  // are cut off before the call.
  const std::string prefix = "http://127.0.0.1:4200/api/v1";
  ASSERT_TRUE(url.starts_with(prefix));
  const std::string path = url.substr(prefix.size());
  // No principal is passed: the signature in the link stands in for a login, so a browser can
  // fetch the image directly.
  const auto png = router.call("GET", path, std::nullopt);
  ASSERT_EQ(png.status, 200);
  EXPECT_EQ(png.content_type, "image/png");
  ASSERT_TRUE(png.raw);
  // Starts at 1 because the first byte of a PNG is 0x89, before the letters.
  EXPECT_EQ(png.raw->substr(1, 3), "PNG");
  std::string forged = path;
  // Swaps the last character for one that is sure to differ: '0' becomes '1', anything else
  // becomes '0'.
  forged.back() = forged.back() == '0' ? '1' : '0';
  EXPECT_EQ(router.call("GET", forged, std::nullopt).status, 404);
  // Replaces the 8 characters of org-demo and keeps the signature, so a link issued for one
  // organisation must fail for another. Both refusals are 404, the same answer as for something
  // that does not exist.
  const std::string other_org =
      path.substr(0, path.find("org-demo")) + "org-acme" + path.substr(path.find("org-demo") + 8);
  EXPECT_EQ(router.call("GET", other_org, std::nullopt).status, 404);
  EXPECT_EQ(get("/buyer/cluster/tasks/nope/artifacts").status, 404);
}

TEST_F(ClusterRoutes, OneTaskIsReadByItsIdAndOnlyInItsOwnOrganisation) {
  const auto task = get("/buyer/cluster/tasks?limit=1").body["tasks"][0];
  const std::string id = task["id"];
  const auto answer = get("/buyer/cluster/tasks/" + id);
  EXPECT_EQ(answer.status, 200);
  // The single read and the list must describe a task identically, field for field.
  EXPECT_EQ(answer.body, task);
  EXPECT_EQ(get("/buyer/cluster/tasks/ct-unknown").status, 404);
  // Another organisation's task looks like an unknown one: 404 rather than 403, so the answer does
  // not reveal that the id exists.
  EXPECT_EQ(get("/buyer/cluster/tasks/" + id, kAll, "org-acme").status, 404);
  EXPECT_EQ(get("/buyer/cluster/tasks/" + id, {}).status, 403);
}

TEST_F(ClusterRoutes, DecisionsAreFoundByBusinessTaskId) {
  const auto task = get("/buyer/cluster/tasks?status=completed&limit=1").body["tasks"][0];
  // The lookup key is buyerTaskId, not the id used by the other task routes.
  const auto decisions =
      get("/buyer/cluster/tasks/" + task["buyerTaskId"].get<std::string>() + "/decision")
          .body["decisions"];
  ASSERT_EQ(decisions.size(), 1U);
  // Ties the record to the outcome: the node the decision picked is the node the task carries.
  EXPECT_EQ(decisions[0]["pickedNodeId"], task["nodeId"]);
  const auto& candidates = decisions[0]["candidates"];
  ASSERT_FALSE(candidates.empty());
  int picked = 0;
  for (const auto& c : candidates) {
    picked += c["picked"].get<bool>() ? 1 : 0;
    for (const char* key : {"load", "success", "latency", "risk", "affinity"}) {
      EXPECT_TRUE(c["factors"][key].is_number()) << key;
    }
  }
  EXPECT_EQ(picked, 1);
  EXPECT_TRUE(decisions[0]["weightsSnapshot"]["affinity_bonus"].is_number());
  // An unknown business id gives an empty list, unlike the 404 of the artifacts route.
  EXPECT_TRUE(get("/buyer/cluster/tasks/bt-unknown/decision").body["decisions"].empty());
}

// The same list route answers by caller: a platform admin sees machines of both organisations, a
// vm-ops manager only those of its own.
TEST_F(ClusterRoutes, VmOperationsSpanOrganisationsOnlyForPlatformAdmins) {
  const auto platform = get("/platform/vm-ops/vms").body;
  EXPECT_EQ(platform["scope"], "platform");
  std::set<std::string> orgs;
  for (const auto& vm : platform["vms"])
    orgs.insert(vm["enterpriseId"]);
  EXPECT_EQ(orgs, (std::set<std::string>{"org-acme", "org-demo"}));

  const auto own = get("/platform/vm-ops/vms", {"shared:vm-ops:manage"}).body;
  EXPECT_EQ(own["scope"], "enterprise");
  // Two machines for the steps below: a deleted one whose record may be removed, and a running one
  // with a proxy domain for the certificate calls. If several match, the last one is kept.
  std::string deleted, running;
  for (const auto& vm : own["vms"]) {
    EXPECT_EQ(vm["enterpriseId"], "org-demo");
    if (vm["status"] == "deleted")
      deleted = vm["id"];
    if (vm["status"] == "running" && vm.contains("proxyDomain"))
      running = vm["id"];
  }
  ASSERT_FALSE(deleted.empty());
  // A record can go only once its machine is deleted: the running one conflicts. The second
  // removal of the same record is 404, because the first really took it away.
  EXPECT_EQ(send("DELETE", "/platform/vm-ops/vms/" + running + "/record").status, 409);
  EXPECT_EQ(send("DELETE", "/platform/vm-ops/vms/" + deleted + "/record").status, 204);
  EXPECT_EQ(send("DELETE", "/platform/vm-ops/vms/" + deleted + "/record").status, 404);

  const auto health = get("/platform/vm-ops/vms/" + running + "/health").body;
  EXPECT_TRUE(health["certDaysLeft"].is_number_integer());
  const auto refresh = send("POST", "/platform/vm-ops/vms/" + running + "/refresh-cert", {});
  EXPECT_EQ(refresh.body["success"], true);
  // The same call got 403 with the vm-ops scope alone; here the default scopes include
  // platform:admin. Both results are collections, so one rotation can report successes and
  // failures together.
  const auto rotation = send("POST", "/platform/vm-ops/rotate-certs?scope=platform", {});
  ASSERT_EQ(rotation.status, 200);
  EXPECT_GT(rotation.body["success"].size(), 0U);
  EXPECT_TRUE(rotation.body["failed"].is_array());
  const auto cert = get("/platform/vm-ops/local-cert").body;
  EXPECT_EQ(cert["exists"], true);
  EXPECT_TRUE(cert["daysUntilExpiry"].is_number_integer());
}

TEST_F(ClusterRoutes, VmFleetOrdersAndEnrolments) {
  const auto credentials = get("/buyer/cluster/cloud-credentials").body;
  ASSERT_TRUE(credentials.is_array());
  for (const auto& c : credentials) {
    // The key id is returned masked, recognised by its two bullet characters.
    EXPECT_NE(c["accessKeyId"].get<std::string>().find("••"), std::string::npos);
    EXPECT_FALSE(c.contains("secret"));
  }
  // Taken before the order, because one request with count 3 must add three machines to the fleet.
  const auto before = get("/buyer/cluster/vm-fleet").body.size();
  const auto created =
      send("POST", "/buyer/cluster/vm-fleet",
           {{"credentialId", "cred-aws-main"}, {"region", "us-west-2"}, {"count", 3}});
  ASSERT_EQ(created.status, 201);
  EXPECT_EQ(created.body["count"], 3);
  EXPECT_EQ(get("/buyer/cluster/vm-fleet").body.size(), before + 3);
  // Here the count is the text "3" rather than a number, and the region is not a real one.
  EXPECT_EQ(send("POST", "/buyer/cluster/vm-fleet",
                 {{"credentialId", "cred-aws-main"}, {"region", "x"}, {"count", "3"}})
                .status,
            400);
  EXPECT_EQ(send("POST", "/buyer/cluster/vm-fleet/enroll-bulk", {{"ids", nlohmann::json::array()}})
                .status,
            400);
  // Unknown ids do not fail the request as an empty list does; each is reported in the failed
  // list, giving 0 enrolled and 2 failed with status 200.
  const auto bulk =
      send("POST", "/buyer/cluster/vm-fleet/enroll-bulk", {{"ids", {"vm-nope", "vm-nope2"}}});
  ASSERT_EQ(bulk.status, 200);
  EXPECT_EQ(bulk.body["enrolled"], 0);
  EXPECT_EQ(bulk.body["failed"].size(), 2U);
  const auto limits = get("/buyer/cluster/vm-fleet/spec-limits?provider=aws&instanceType=t3.large");
  EXPECT_EQ(limits.body["source"], "table");
}

}  // namespace
}  // namespace tarvel::sim
