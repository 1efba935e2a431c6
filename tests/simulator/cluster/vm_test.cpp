#include <gtest/gtest.h>

#include <set>

#include "model_fixture.hpp"

namespace tarvel::sim::cluster {
namespace {

using testing::advance_collecting;
using testing::find_event;
using testing::kStart;
using testing::run_until;

const Vm* vm_named(const ClusterModel& model, const std::string& name) {
  for (const auto& vm : model.vms()) {
    if (vm.name == name)
      return &vm;
  }
  return nullptr;
}

TEST(VmFleet, AnOrderedMachinePassesItsPhasesAndBecomesAnOnlineNode) {
  ClusterModel model("org-empty", "empty", 1, kStart);
  model.set_provision_failure_rate(0);
  const auto ids = model.create_vms({"cred-mock", "us-west-2", 2, "t3.xlarge", 5, 2, 1, 60'000});
  ASSERT_TRUE(ids);
  ASSERT_EQ(ids->size(), 2U);
  const std::string id = ids->front();
  EXPECT_EQ(model.find_vm(id)->status, "creating");

  std::vector<std::string> phases = {model.find_vm(id)->provision_phase};
  std::vector<NodeStatus> node_states;
  ASSERT_TRUE(run_until(
      model,
      [&] {
        const Vm& vm = *model.find_vm(id);
        if (vm.provision_phase != phases.back())
          phases.push_back(vm.provision_phase);
        if (const auto node = model.nodes().find(vm.node_id); node != model.nodes().end()) {
          if (node_states.empty() || node_states.back() != node->second.status) {
            node_states.push_back(node->second.status);
          }
          return node->second.status == NodeStatus::Online;
        }
        return false;
      },
      5 * kMinute));
  EXPECT_EQ(phases, (std::vector<std::string>{"creating", "cloud-init", "enrolling", "agent-ready",
                                              "cert-ready", "ready"}));
  EXPECT_EQ(node_states, (std::vector<NodeStatus>{NodeStatus::Provisioning, NodeStatus::Online}));
  const Vm& vm = *model.find_vm(id);
  EXPECT_EQ(vm.status, "running");
  EXPECT_FALSE(vm.public_ip.empty());
  // The pool sizing of the order reaches the node.
  const Node& node = model.nodes().at(vm.node_id);
  EXPECT_EQ(node.declared_max, 5);
  EXPECT_EQ(node.min_instances, 2);
  EXPECT_EQ(node.idle_reap_ms, 60'000);
}

TEST(VmFleet, OrdersAreValidated) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const auto count = model.vms().size();
  const std::vector<VmCreateRequest> refused = {
      {"cred-none", "us-east-1", 1, {}, {}, {}, {}, {}},
      {"cred-aws-main", "", 1, {}, {}, {}, {}, {}},
      {"cred-aws-main", "us-east-1", 0, {}, {}, {}, {}, {}},
      {"cred-aws-main", "us-east-1", 21, {}, {}, {}, {}, {}},
      {"cred-aws-main", "us-east-1", 1, {}, -1, {}, {}, {}},
  };
  for (const auto& request : refused) {
    const auto outcome = model.create_vms(request);
    ASSERT_FALSE(outcome) << request.credential_id << " " << request.count;
    EXPECT_EQ(outcome.error().status, 400);
  }
  EXPECT_EQ(model.vms().size(), count);
  EXPECT_TRUE(model.create_vms({"cred-aws-main", "us-east-1", 20, {}, {}, {}, {}, {}}));
}

TEST(VmFleet, EnrolmentTakesOnlyRunningMachinesThatAreNotNodesYet) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const std::string running = vm_named(model, "dev-liwei-01")->id;
  const std::string active = vm_named(model, "dev-mtanaka-02")->id;
  const std::string stopped = vm_named(model, "dev-archive-05")->id;
  const std::string no_password = vm_named(model, "old-eip-gateway")->id;
  std::string node_vm;
  for (const auto& vm : model.vms()) {
    if (vm.owner_type == "cluster-node" && vm.status == "running")
      node_vm = vm.id;
  }
  const auto outcomes = model.enrol_vms({running, active, stopped, no_password, node_vm, "vm-x"});
  ASSERT_EQ(outcomes.size(), 6U);
  EXPECT_TRUE(outcomes[0].error.empty());
  EXPECT_TRUE(outcomes[1].error.empty());
  for (std::size_t i = 2; i < outcomes.size(); ++i) {
    EXPECT_FALSE(outcomes[i].error.empty()) << i;
  }
  EXPECT_EQ(model.find_vm(running)->owner_type, "cluster-node");
  EXPECT_EQ(model.find_vm(running)->provision_phase, "enrolling");
  ASSERT_TRUE(run_until(
      model, [&] { return model.find_vm(running)->provision_phase == "ready"; }, 3 * kMinute));
  EXPECT_TRUE(model.nodes().contains(model.find_vm(running)->node_id));
}

TEST(VmFleet, TerminationRetiresTheNodeAndOnlyDeletedRecordsCanBeRemoved) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  model.set_event_rate(4000);
  model.advance(kStart + 500);
  std::string vm_id, node_id;
  for (const auto& vm : model.vms()) {
    if (vm.owner_type != "cluster-node" || vm.node_id.empty())
      continue;
    if (model.nodes().at(vm.node_id).active_tasks() > 0) {
      vm_id = vm.id;
      node_id = vm.node_id;
    }
  }
  ASSERT_FALSE(vm_id.empty());
  const auto on_node =
      model.list_tasks({{TaskStatus::Dispatched, TaskStatus::Running}, 100, node_id, {}});
  ASSERT_FALSE(on_node.empty());

  EXPECT_EQ(model.terminate_vm(vm_named(model, "dev-liwei-01")->id).error().status, 409);
  EXPECT_EQ(model.delete_vm_record(vm_id).error().status, 409);
  ASSERT_TRUE(model.terminate_vm(vm_id));
  EXPECT_EQ(model.find_vm(vm_id)->status, "terminated");
  EXPECT_EQ(model.nodes().at(node_id).status, NodeStatus::Offline);
  for (const auto& task : on_node) {
    EXPECT_EQ(model.find_task(task.id)->status, TaskStatus::Pending);
  }
  EXPECT_EQ(model.terminate_vm(vm_id).error().status, 409);
  EXPECT_EQ(model.delete_vm_record(vm_id).error().status, 409);

  ASSERT_TRUE(run_until(
      model, [&] { return model.find_vm(vm_id)->status == "deleted"; }, 5 * kMinute, kSecond));
  EXPECT_FALSE(model.nodes().contains(node_id));
  ASSERT_TRUE(model.delete_vm_record(vm_id));
  EXPECT_EQ(model.find_vm(vm_id), nullptr);
  EXPECT_EQ(model.delete_vm_record(vm_id).error().status, 404);
}

TEST(VmFleet, DeploymentsAndTerminationsAreAnnounced) {
  ClusterModel model("org-empty", "empty", 1, kStart);
  model.set_provision_failure_rate(0);
  const std::string id =
      model.create_vms({"cred-mock", "us-west-2", 1, {}, {}, {}, {}, {}})->front();
  auto events = advance_collecting(model, kStart + 3 * kMinute);
  const ModelEvent* created = find_event(events, "vm.created");
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->data["vmId"], id);
  EXPECT_EQ(find_event(events, "vm.provision-failed"), nullptr);

  ASSERT_TRUE(model.terminate_vm(id));
  events = model.advance(model.now() + kSecond);
  const ModelEvent* terminated = find_event(events, "vm.terminated");
  ASSERT_NE(terminated, nullptr);
  EXPECT_EQ(terminated->data["vmId"], id);
}

TEST(VmFleet, FailedDeploymentsAreMarkedAnnouncedAndDoNotStallTheAutoscaler) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  model.set_provision_failure_rate(1);
  const std::string ordered =
      model.create_vms({"cred-aws-main", "us-east-1", 1, {}, {}, {}, {}, {}})->front();
  const std::string enrolled = vm_named(model, "dev-liwei-01")->id;
  ASSERT_TRUE(model.enrol_vms({enrolled}).front().error.empty());
  auto events = advance_collecting(model, kStart + 2 * kMinute);

  EXPECT_EQ(model.find_vm(ordered)->status, "error");
  EXPECT_EQ(model.find_vm(ordered)->provision_phase, "error");
  EXPECT_EQ(model.find_vm(enrolled)->provision_phase, "enroll-timeout");
  EXPECT_TRUE(model.find_vm(enrolled)->node_id.empty()) << "a failed deployment registers no node";
  std::set<std::string> failed;
  for (const auto& event : events) {
    if (event.type == "vm.provision-failed")
      failed.insert(event.data["vmId"].get<std::string>());
  }
  EXPECT_EQ(failed, (std::set<std::string>{ordered, enrolled}));

  // A machine that failed is not "a scale-up in progress": the autoscaler orders again.
  ASSERT_TRUE(model.update_autoscale({{"minNodes", 50}, {"maxNodes", 60}}));
  events = advance_collecting(model, model.now() + 70 * kSecond);
  std::vector<std::string> decisions;
  for (const auto& event : events) {
    if (event.type == "autoscaler.tick")
      decisions.push_back(event.data["decision"]);
  }
  EXPECT_NE(std::ranges::find(decisions, "scale-up"), decisions.end());
}

TEST(VmFleet, SpecLimitsNameTheirSource) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  struct Case {
    std::string provider, type, credential, source;
  };
  const std::vector<Case> cases = {
      {"aws", "t3.large", "", "table"},
      {"aws", "r7i.2xlarge", "cred-aws-main", "adapter"},
      {"aws", "r7i.2xlarge", "", "fallback"},
      {"aliyun", "ecs.unknown", "cred-aws-main", "fallback"},  // credential of another provider
  };
  for (const auto& c : cases) {
    const auto limits = model.spec_limits(c.provider, c.type, c.credential);
    ASSERT_TRUE(limits) << c.type;
    EXPECT_EQ(limits->source, c.source) << c.type;
    EXPECT_GE(limits->max, limits->min);
    EXPECT_GT(limits->idle_reap_ms, 0);
    EXPECT_EQ(limits->note.empty(), c.source != "fallback");
  }
  const auto table = model.spec_limits("aws", "t3.large", "");
  EXPECT_EQ(table->vcpu, 2);
  EXPECT_EQ(table->mem_gb, 8.0);
  EXPECT_EQ(model.spec_limits("nimbus", "x", "").error().status, 400);
  EXPECT_EQ(model.spec_limits("aws", "", "").error().status, 400);
}

TEST(VmOps, CertificateChecksAndRefreshesFollowTheMachine) {
  ClusterModel model("org-demo", "demo", 1, kStart);
  const Millis local = kStart + 50 * kDay;
  const std::string shared = vm_named(model, "qa-shared-03")->id;
  const auto health = model.check_vm_cert(shared, local);
  ASSERT_TRUE(health);
  EXPECT_TRUE(health->check_error.empty());
  EXPECT_EQ(health->days_left, 6);

  ASSERT_TRUE(model.refresh_vm_cert(shared, local));
  EXPECT_EQ(model.check_vm_cert(shared, local)->days_left, 50);

  const std::string user = vm_named(model, "dev-liwei-01")->id;
  EXPECT_FALSE(model.check_vm_cert(user, local)->days_left) << "no certificate installed yet";
  const std::string stopped = vm_named(model, "dev-archive-05")->id;
  EXPECT_FALSE(model.check_vm_cert(stopped, local)->check_error.empty());
  EXPECT_EQ(model.refresh_vm_cert(stopped, local).error().status, 409);
  const std::string no_password = vm_named(model, "old-eip-gateway")->id;
  EXPECT_FALSE(model.check_vm_cert(no_password, local)->check_error.empty());
}

}  // namespace
}  // namespace tarvel::sim::cluster
