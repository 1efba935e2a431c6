/*
 * Checks the table of cluster limits, the validators built on it, the choice of ports for browser
 * instances, and the refusal of orders that go too far. The table and port tests call free
 * functions on plain values, while the model tests place orders with create_vms and, where needed,
 * run simulated time until the pool is full. Many boundaries are read from limits() and move with
 * the table, but some numbers, such as the machine count of 20, are fixed here and must be changed
 * along with it.
 */
#include <gtest/gtest.h>

#include <set>

#include "model_fixture.hpp"
#include "simulator/cluster/cluster_limits.hpp"
#include "simulator/cluster/instance_ports.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::kStart;
using testing::run_until;

TEST(ClusterLimitsTable, TheBuiltInTableIsCompleteAndConsistent) {
  const ClusterLimits& table = limits();
  for (const IntRange* range :
       {&table.vm_count, &table.capacity, &table.min_instances, &table.target_idle,
        &table.idle_reap_ms, &table.min_nodes, &table.max_nodes, &table.scale_up_queue_depth,
        &table.bulk_enrol_ids}) {
    // A range with its ends swapped would refuse every number.
    EXPECT_LE(range->min, range->max);
  }
  EXPECT_EQ(table.vm_count.max, 20);  // the creation dialog's "单次上限 20 台"
  EXPECT_GE(table.nodes_per_org, 5000U);
  // A new machine registers as a node, so an organisation must be able to hold at least as many
  // machines as nodes.
  EXPECT_GE(table.vms_per_org, table.nodes_per_org);
  EXPECT_LE(static_cast<std::size_t>(table.max_nodes.max), table.nodes_per_org);
  // A table missing a bound is an error, not a silent zero.
  EXPECT_THROW(parse_limits({{"vmCount", {{"min", 1}, {"max", 20}}}}), nlohmann::json::exception);
}

TEST(ClusterLimitsTable, NumbersOutsideTheirRangeAreRefusedWithTheRangeNamed) {
  // A range of its own, not one from the table, so the exact message below does not depend on the
  // table's values.
  const IntRange range{0, 64};
  for (const nlohmann::json& bad :
       {nlohmann::json(2000), nlohmann::json(-1), nlohmann::json(2.5), nlohmann::json(1e300),
        nlohmann::json("3"), nlohmann::json(true), nlohmann::json(nullptr)}) {
    // The result is empty for an acceptable value and otherwise holds the message, which must be
    // the same for a wrong type, a fraction and a number out of range.
    const auto problem = integer_problem(bad, "minInstances", range);
    ASSERT_TRUE(problem) << bad.dump();
    EXPECT_EQ(*problem, "minInstances 须为 0 到 64 之间的整数");
  }
  // Both ends of the range belong to it, and 3.0 passes because it is whole even though JSON
  // stores it as a floating-point number.
  for (const nlohmann::json& good : {nlohmann::json(0), nlohmann::json(64), nlohmann::json(3.0)})
    EXPECT_FALSE(integer_problem(good, "minInstances", range)) << good.dump();
}

TEST(ClusterLimitsTable, RegionAndMachineTypeCodes) {
  // Codes of exactly the permitted length must pass, and the same codes with one more character
  // must not.
  const std::string longest_region(limits().region_length, 'a');
  const std::string longest_spec(limits().instance_spec_length, 'x');
  for (const std::string& ok :
       {std::string("cn-hangzhou"), std::string("us-west-2"), longest_region})
    EXPECT_TRUE(valid_region_code(ok)) << ok;
  for (const std::string& bad : {std::string(), std::string("US-WEST-2"), std::string("eu west"),
                                 std::string("../etc"), longest_region + "a"})
    EXPECT_FALSE(valid_region_code(bad)) << bad;
  // Machine types may hold upper-case letters, dots and underscores, which is why they have a
  // separate check from region codes.
  for (const std::string& ok : {std::string("ecs.e-c1m2.large"), std::string("Standard_B2s"),
                                std::string("S5.MEDIUM4"), longest_spec})
    EXPECT_TRUE(valid_machine_type(ok)) << ok;
  for (const std::string& bad :
       {std::string(), std::string("t3 large"), std::string("t3/large"), longest_spec + "x"})
    EXPECT_FALSE(valid_machine_type(bad)) << bad;
}

// Sets only the port and keeps the given order. The cases below list their ports in ascending
// order, which a search by bisection depends on.
std::vector<BrowserInstance> on_ports(std::initializer_list<int> ports) {
  std::vector<BrowserInstance> instances;
  for (const int port : ports) {
    BrowserInstance instance;
    instance.port = port;
    instances.push_back(instance);
  }
  return instances;
}

TEST(InstancePorts, TheLowestFreePortIsReusedFirst) {
  // In a sorted list without gaps, the entry at index i has port 9222 + i, and the first entry
  // that breaks this marks the free port. In 9222, 9223, 9224, 9226, 9230 the entry at index 3 is
  // 9226 instead of 9225, so 9225 is free.
  const struct {
    std::vector<BrowserInstance> instances;
    int expected;
  } cases[] = {
      {{}, 9222},
      {on_ports({9222, 9223}), 9224},
      {on_ports({9222, 9224, 9225}), 9223},
      {on_ports({9223, 9224}), 9222},
      {on_ports({9222, 9223, 9224, 9226, 9230}), 9225},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lowest_free_port(c.instances), c.expected);

  auto instances = on_ports({9222, 9224});
  BrowserInstance fresh;
  fresh.pid = 7;
  // The port is assigned during insertion and the other fields are kept. Inserting may move the
  // vector's storage, so the new entry is reached through the returned position.
  const auto placed = insert_at_lowest_free_port(instances, fresh);
  EXPECT_EQ(placed->port, 9223);
  EXPECT_EQ(placed->pid, 7);
  EXPECT_EQ(instances[1].pid, 7);  // kept in port order
}

TEST(InstancePorts, AToppedUpPoolOfManyInstancesStaysCheapAndGapless) {
  // Each new instance looks for its port by bisection: a scan per port made this quadratic
  // and a pool of this size took minutes.
  std::vector<BrowserInstance> instances;
  constexpr int kInstances = 200'000;
  for (int i = 0; i < kInstances; ++i)
    insert_at_lowest_free_port(instances, {});
  ASSERT_EQ(instances.size(), static_cast<std::size_t>(kInstances));
  EXPECT_EQ(instances.front().port, kFirstInstancePort);
  EXPECT_EQ(instances.back().port, kFirstInstancePort + kInstances - 1);
  // Removing index 1000 frees the port kFirstInstancePort + 1000, and the next insertion must fill
  // that gap instead of adding a port at the end.
  instances.erase(instances.begin() + 1000);
  EXPECT_EQ(insert_at_lowest_free_port(instances, {})->port, kFirstInstancePort + 1000);
}

TEST(ClusterLimitsModel, AFullPoolOrderTopsUpToItsMinimumOnDistinctPorts) {
  ClusterModel model("org-empty", "empty", 1, kStart);
  // With failures switched off, the single machine ordered here has to come up, so the wait below
  // cannot end on a failed provision.
  model.set_provision_failure_rate(0);
  const int most = static_cast<int>(limits().capacity.max);
  const auto ids = model.create_vms({"cred-mock", "us-west-2", 1, {}, most, most, most, {}});
  ASSERT_TRUE(ids);
  // Looks up the machine and its node afresh on every call, and returns null until the node exists
  // and is online.
  const auto pool_of = [&]() -> const std::vector<BrowserInstance>* {
    const Vm* vm = model.find_vm(ids->front());
    const auto node = model.nodes().find(vm->node_id);
    if (node == model.nodes().end() || node->second.status != NodeStatus::Online)
      return nullptr;
    return &node->second.instances;
  };
  ASSERT_TRUE(run_until(
      model, [&] { return pool_of() != nullptr && pool_of()->size() == std::size_t(most); },
      5 * kMinute));
  // A set drops duplicates, so its size proves that the ports are distinct. Together with the
  // highest port it also rules out gaps: four distinct ports from the first one up to first + 3
  // leave no room for one.
  std::set<int> ports;
  for (const auto& instance : *pool_of())
    ports.insert(instance.port);
  EXPECT_EQ(ports.size(), static_cast<std::size_t>(most));
  EXPECT_EQ(*ports.rbegin(), kFirstInstancePort + most - 1);
}

TEST(ClusterLimitsModel, OrdersBeyondTheLimitsOrTheOrganisationsNodeCapAreRefused) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  // Each request has one value out of bounds and is refused as invalid with 400, unlike the node
  // cap further down, which answers 409.
  const std::vector<VmCreateRequest> refused = {
      {"cred-aws-main", "us-east-1", 1, {}, {}, 2000, {}, {}},
      {"cred-aws-main", "us-east-1", 1, {}, 65, {}, {}, {}},
      {"cred-aws-main", "us-east-1", 1, {}, {}, {}, {}, -1},
      {"cred-aws-main", std::string(200, 'a'), 1, {}, {}, {}, {}, {}},
      {"cred-aws-main", "us-east-1", 1, "t3.large; rm -rf /", {}, {}, {}, {}},
  };
  for (const auto& request : refused) {
    const auto outcome = model.create_vms(request);
    ASSERT_FALSE(outcome) << request.region.size();
    EXPECT_EQ(outcome.error().status, 400);
  }

  const auto cap = static_cast<int>(limits().nodes_per_org);
  // Starts five nodes below the cap. With a cap of 5,000 there are 4,995 nodes, so an order of six
  // would make 5,001 and is refused as a whole.
  ClusterModel full("org-demo", {"demo", cap - 5}, 1, kStart);
  ASSERT_EQ(full.nodes().size(), static_cast<std::size_t>(cap - 5));
  const auto over = full.create_vms({"cred-aws-main", "us-east-1", 6, {}, {}, {}, {}, {}});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().status, 409);
  EXPECT_NE(over.error().message.find(std::to_string(cap)), std::string::npos);
  // Machines still on their way count: five fit, then nothing more.
  EXPECT_TRUE(full.create_vms({"cred-aws-main", "us-east-1", 5, {}, {}, {}, {}, {}}));
  EXPECT_FALSE(full.create_vms({"cred-aws-main", "us-east-1", 1, {}, {}, {}, {}, {}}));
}

TEST(ScenarioNodes, TheNodeCountReplacesTheScenariosOwnAndIsSeeded) {
  const ClusterModel a("org-demo", {"demo", 40}, 9, kStart);
  const ClusterModel b("org-demo", {"demo", 40}, 9, kStart);
  ASSERT_EQ(a.nodes().size(), 40U);
  // Id and name are joined for each node in map order, so one comparison covers the number of
  // nodes, their order and their names.
  std::vector<std::string> names_a, names_b;
  for (const auto& [id, node] : a.nodes())
    names_a.push_back(id + node.name);
  for (const auto& [id, node] : b.nodes())
    names_b.push_back(id + node.name);
  EXPECT_EQ(names_a, names_b);
  // The autoscaler keeps a cluster of this size rather than shrinking it to the scenario's.
  EXPECT_GE(*a.autoscale().max_nodes, 40);
  EXPECT_LE(*a.autoscale().min_nodes, 40);
}

}  // namespace
}  // namespace tarvel::sim::cluster
