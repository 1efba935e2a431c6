// Virtual machines behind the nodes: ordering, enrolment, provisioning phases,
// termination, tunnel certificates and pool sizing.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "simulator/cluster/catalog.hpp"
#include "simulator/cluster/cluster_limits.hpp"
#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {
namespace {

// One stage of a deployment. lasts is the time a machine spends in that phase before step_vms
// moves it to the next entry, and 0 marks a phase that sets no timer.
struct PhaseStep {
  std::string_view phase;
  Millis lasts;
};
// Provisioning of a freshly ordered machine; enrolment of an existing one starts at "enrolling".
constexpr std::array<PhaseStep, 6> kPhases = {{{"creating", 20 * kSecond},
                                               {"cloud-init", 25 * kSecond},
                                               {"enrolling", 20 * kSecond},
                                               {"agent-ready", 10 * kSecond},
                                               {"cert-ready", 10 * kSecond},
                                               {"ready", 0}}};
// Time a terminated machine and its offline node stay visible before step_vms marks the record
// deleted and erases the node.
constexpr Millis kTerminatedLinger = 2 * kMinute;

struct KnownSpec {
  std::string_view provider, type;
  int vcpu;
  double mem_gb;
};
// Sizes that spec_limits finds by exact provider and type, before it tries any estimate. The
// memory figure feeds limits_for, which keeps 1 GB back.
constexpr std::array<KnownSpec, 10> kSpecTable = {{
    {"aws", "t3.large", 2, 8},
    {"aws", "t3.xlarge", 4, 16},
    {"aws", "c6i.large", 2, 4},
    {"aws", "m6i.xlarge", 4, 16},
    {"aliyun", "ecs.e-c1m2.large", 2, 4},
    {"aliyun", "ecs.g7.xlarge", 4, 16},
    {"tencent", "S5.MEDIUM4", 2, 4},
    {"huawei", "c7.large.2", 2, 4},
    {"azure", "Standard_B2s", 2, 4},
    {"google", "e2-medium", 2, 4},
}};
// Providers spec_limits accepts. volcengine and mock have no row in kSpecTable, so their types are
// answered by the adapter estimate or the fallback.
constexpr std::array<std::string_view, 8> kProviders = {"aliyun", "aws",    "tencent",    "huawei",
                                                        "azure",  "google", "volcengine", "mock"};

// Browser instances a machine carries safely: about 1 GiB and half a vCPU each, one spare.
SpecLimits limits_for(std::string source, int vcpu, double mem_gb) {
  SpecLimits limits;
  limits.source = std::move(source);
  limits.vcpu = vcpu;
  limits.mem_gb = mem_gb;
  // The scarcer resource decides. 2 vCPU with 4 GB gives min(4, 3) = 3, while 4 vCPU with 16 GB
  // gives min(8, 15) = 8. The outer max keeps a 1 GB machine at 1 instead of 0.
  limits.max = std::max(1, std::min(vcpu * 2, static_cast<int>(mem_gb) - 1));
  limits.min = 1;
  // A quarter of the maximum, rounded down: 8 gives 2, and 3 would give 0, so it is raised to 1.
  limits.target_idle = std::max(1, limits.max / 4);
  limits.idle_reap_ms = 300'000;
  return limits;
}

}  // namespace

// create_vms and enrol_vms add this to nodes_.size(), so pending machines hold a place under the
// node cap. At agent-ready the node itself is counted in nodes_ and the machine drops out here, so
// it isn't counted twice. A failed deployment drops out too, because its phase becomes "error" or
// "enroll-timeout".
std::size_t ClusterModel::nodes_on_the_way() const {
  // Machines being set up that have not registered their node yet.
  return static_cast<std::size_t>(std::count_if(vms_.begin(), vms_.end(), [](const Vm& vm) {
    return vm.owner_type == "cluster-node" && vm.node_id.empty() &&
           (vm.provision_phase == "creating" || vm.provision_phase == "cloud-init" ||
            vm.provision_phase == "enrolling");
  }));
}

// The result points into vms_, so don't keep it across a call that adds or erases records.
const Vm* ClusterModel::find_vm(const std::string& id) const {
  const auto found =
      std::find_if(vms_.begin(), vms_.end(), [&](const Vm& vm) { return vm.id == id; });
  return found == vms_.end() ? nullptr : &*found;
}

// Moves a machine by at most one phase per call. Timers restart from now_, not from the old
// deadline, so a late call lengthens the deployment. With punctual calls a fresh order takes 20 +
// 25 + 20 + 10 + 10 = 85 seconds to become ready, and an enrolled machine 40.
void ClusterModel::step_vms() {
  for (auto& vm : vms_) {
    // A phase_until of 0 means nothing is scheduled: the machine is ready, failed or deleted.
    if (vm.phase_until == 0 || now_ < vm.phase_until)
      continue;
    // Must come before the phase lookup. terminate_vm leaves provision_phase as it was, so a
    // machine terminated halfway would otherwise carry on with its deployment.
    if (vm.status == "terminated") {
      vm.status = "deleted";
      vm.phase_until = 0;
      // The node was only set offline at termination. A machine terminated before agent-ready has
      // no node, and the lookup then finds nothing.
      if (auto node = nodes_.find(vm.node_id); node != nodes_.end())
        nodes_.erase(node);
      vm.node_id.clear();
      continue;
    }
    const auto current = std::find_if(kPhases.begin(), kPhases.end(), [&](const PhaseStep& s) {
      return s.phase == vm.provision_phase;
    });
    // Stops the timer for a phase outside the table or the last one. This also guarantees that
    // current + 1 below is a real entry.
    if (current == kPhases.end() || current + 1 == kPhases.end()) {
      vm.phase_until = 0;
      continue;
    }
    // Asked as the current phase ends, before anything of the next one is applied. On failure the
    // timer is already cleared, so the machine rests in its failed phase.
    if (deployment_failed(vm, current->phase))
      continue;
    const auto next = current + 1;
    vm.provision_phase = std::string(next->phase);
    vm.phase_until = next->lasts == 0 ? 0 : now_ + next->lasts;
    // The machine is up from here on and gets the address and login that the certificate methods
    // require. Enrolled machines skip this step, since enrol_vms accepts only those that already
    // have both.
    if (next->phase == "cloud-init") {
      vm.status = "running";
      char ip[32];
      (void)std::snprintf(ip, sizeof ip, "54.%u.%u.%u", static_cast<unsigned>(rng_() % 200 + 20),
                          static_cast<unsigned>(rng_() % 250 + 1),
                          static_cast<unsigned>(rng_() % 250 + 1));
      vm.public_ip = ip;
      vm.has_login_password = true;
    }
    if (next->phase == "agent-ready") {
      // The reference goes straight to the stored node, so the pool sizes kept on the record since
      // the order can be written over the values register_node chose. Sizes the order left unset
      // keep those values.
      Node& node = register_node(vm.region, vm.id, vm.instance_type);
      if (vm.capacity)
        node.declared_max = node.effective_max = *vm.capacity;
      if (vm.min_instances)
        node.min_instances = *vm.min_instances;
      if (vm.target_idle)
        node.target_idle = *vm.target_idle;
      if (vm.idle_reap_ms)
        node.idle_reap_ms = *vm.idle_reap_ms;
      node.status_until = 0;  // admission waits for the tunnel certificate
      node.admission_reason = "等待 TLS 隧道证书下发";
      // Links the record to its node. The ready step, termination and the final cleanup all find
      // the node through this id.
      vm.node_id = node.id;
    }
    if (next->phase == "cert-ready") {
      vm.proxy_domain = vm.id + ".tunnel.tarvel.example";
      // The simulated certificate runs for 60 days from this step, until refresh_vm_cert replaces
      // the date.
      vm.cert_not_after = now_ + 60 * kDay;
    }
    if (next->phase == "ready") {
      // Starts the admission timer that agent-ready had cleared. The event below is sent even if
      // the node is no longer there.
      if (auto node = nodes_.find(vm.node_id); node != nodes_.end()) {
        node->second.status_until = now_ + 5 * kSecond;
        node->second.admission_reason = "自检进行中: 数据链路 + 实例就绪";
      }
      emit("vm.created", {{"vmId", vm.id},
                          {"region", vm.region},
                          {"message", "VM " + vm.name + " 部署完成,已作为集群节点接入"}});
    }
  }
}

// Returns true when the deployment has just failed, having already updated the record and sent the
// event. Each route has a single risky phase, so a deployment is put to chance once.
bool ClusterModel::deployment_failed(Vm& vm, std::string_view ending_phase) {
  // Fresh orders can fail in cloud-init; enrolments of existing machines time out instead.
  const bool at_risk = vm.enrolled ? ending_phase == "enrolling" : ending_phase == "cloud-init";
  if (!at_risk || !chance(provision_failure_rate_))
    return false;
  vm.phase_until = 0;
  std::string message;
  if (vm.enrolled) {
    // The status is left alone: only the enrolment failed, and the machine itself still counts as
    // running.
    vm.provision_phase = "enroll-timeout";
    message = "VM " + vm.name + " 部署超时: agent 未在限定时间内注册";
  } else {
    // terminate_vm accepts the status "error", which is the way for a failed order to reach
    // "deleted" and have its record removed.
    vm.status = "error";
    vm.provision_phase = "error";
    message = "VM " + vm.name + " 预配失败: cloud-init 退出码 1";
  }
  emit("vm.provision-failed", {{"vmId", vm.id}, {"region", vm.region}, {"message", message}});
  return true;
}

// Every check runs before the first record is made, so a refused request changes nothing and a
// batch is ordered whole or not at all. The returned ids only mean the order was taken; step_vms
// does the rest over time.
Outcome<std::vector<std::string>> ClusterModel::create_vms(const VmCreateRequest& request) {
  const auto credential =
      std::find_if(credentials_.begin(), credentials_.end(),
                   [&](const CloudCredential& c) { return c.id == request.credential_id; });
  if (credential == credentials_.end()) {
    return std::unexpected(Refusal{400, "云账号不存在: " + request.credential_id});
  }
  const ClusterLimits& bounds = limits();
  // The rejected code is cut to 64 bytes so that an overlong input doesn't fill the message.
  if (!valid_region_code(request.region))
    return std::unexpected(Refusal{400, "区域代码无效: " + request.region.substr(0, 64)});
  // Has to come before the cast to size_t below, where a negative count would turn into a huge
  // number.
  if (!bounds.vm_count.contains(request.count))
    return std::unexpected(Refusal{400, range_message("count", bounds.vm_count)});
  // An empty type is allowed and becomes t3.large further down.
  if (!request.instance_spec.empty() && !valid_machine_type(request.instance_spec))
    return std::unexpected(Refusal{400, "机型代码无效"});
  // Pairs each optional size with its range by reference, so nothing is copied. Sizes that were
  // not given are skipped.
  const std::pair<const std::optional<int>&, const IntRange&> pool_sizes[] = {
      {request.capacity, bounds.capacity},
      {request.min_instances, bounds.min_instances},
      {request.target_idle, bounds.target_idle}};
  for (const auto& [value, range] : pool_sizes) {
    if (value && !range.contains(*value))
      return std::unexpected(Refusal{400, "pool 参数超出范围"});
  }
  if (request.idle_reap_ms && !bounds.idle_reap_ms.contains(*request.idle_reap_ms))
    return std::unexpected(Refusal{400, range_message("idleReapMs", bounds.idle_reap_ms)});
  // Every machine ordered here becomes a node: both the records and the nodes are capped.
  const auto count = static_cast<std::size_t>(request.count);
  // Counts records in any state, so terminated and deleted machines use up the limit until
  // delete_vm_record removes them.
  if (vms_.size() + count > bounds.vms_per_org) {
    return std::unexpected(
        Refusal{409, "VM 记录已达上限 " + std::to_string(bounds.vms_per_org) + " 台"});
  }
  // With a cap of 10, 6 nodes and 2 machines on the way, an order for 2 passes and one for 3 is
  // refused.
  if (nodes_.size() + nodes_on_the_way() + count > bounds.nodes_per_org) {
    return std::unexpected(
        Refusal{409, "集群节点已达上限 " + std::to_string(bounds.nodes_per_org) + " 个"});
  }
  std::vector<std::string> ids;
  for (int i = 0; i < request.count; ++i) {
    Vm vm;
    vm.id = next_id("vm");
    // Needs an id of at least four characters; with a shorter one the subtraction wraps and substr
    // throws.
    vm.name = "cluster-" + request.region + "-" + vm.id.substr(vm.id.size() - 4);
    vm.owner_type = "cluster-node";
    vm.status = "creating";
    vm.provision_phase = "creating";
    vm.phase_until = now_ + kPhases[0].lasts;
    vm.region = request.region;
    vm.created_at = now_;
    vm.provider = credential->provider;
    vm.instance_type = request.instance_spec.empty() ? "t3.large" : request.instance_spec;
    char instance_id[40];
    (void)std::snprintf(instance_id, sizeof instance_id, "i-0%016llx",
                        static_cast<unsigned long long>(rng_()));
    vm.instance_id = instance_id;
    vm.ssh_hint = "ssh -i ~/.ssh/tarvel-cluster.pem ubuntu@<public-ip>";
    // Kept on the record because the node doesn't exist yet; step_vms copies the sizes over at
    // agent-ready.
    vm.capacity = request.capacity;
    vm.min_instances = request.min_instances;
    vm.target_idle = request.target_idle;
    vm.idle_reap_ms = request.idle_reap_ms;
    // The id is copied out before the record is moved into vms_.
    ids.push_back(vm.id);
    vms_.push_back(std::move(vm));
  }
  return ids;
}

// Gives one outcome per id, in the order of the input, and a refused id doesn't stop the others.
// An id listed twice succeeds once and is then reported as already a cluster node.
std::vector<EnrolOutcome> ClusterModel::enrol_vms(const std::vector<std::string>& ids) {
  std::vector<EnrolOutcome> outcomes;
  for (const auto& id : ids) {
    auto vm = std::find_if(vms_.begin(), vms_.end(), [&](const Vm& v) { return v.id == id; });
    if (vm == vms_.end()) {
      outcomes.push_back({id, "VM 不存在"});
    } else if (vm->owner_type == "cluster-node") {
      outcomes.push_back({id, "已是集群节点"});
    } else if (vm->status != "running" && vm->status != "active") {
      outcomes.push_back({id, "VM 未运行 (状态 " + vm->status + ")"});
    } else if (!vm->has_login_password || vm->public_ip.empty()) {
      outcomes.push_back({id, "缺少 SSH 登录凭据或公网 IP"});
    } else if (nodes_.size() + nodes_on_the_way() >= limits().nodes_per_org) {
      // The cap is checked afresh for each id, and machines accepted earlier in this call count as
      // on the way. With a cap of 10 and 9 nodes, the first id passes and the second sees 9 + 1
      // and stops here.
      outcomes.push_back(
          {id, "集群节点已达上限 " + std::to_string(limits().nodes_per_org) + " 个"});
    } else {
      vm->owner_type = "cluster-node";
      vm->enrolled = true;
      // Joins the phase table at its third entry, since the machine already runs. The index 2
      // below must keep pointing at "enrolling" if kPhases changes.
      vm->provision_phase = "enrolling";
      vm->phase_until = now_ + kPhases[2].lasts;
      // An empty message stands for success.
      outcomes.push_back({id, {}});
    }
  }
  return outcomes;
}

// Works in any deployment phase. The node is drained and taken offline at once, but the node entry
// and the "deleted" status wait for step_vms.
Outcome<std::string> ClusterModel::terminate_vm(const std::string& id) {
  auto vm = std::find_if(vms_.begin(), vms_.end(), [&](const Vm& v) { return v.id == id; });
  if (vm == vms_.end())
    return std::unexpected(Refusal{404, "VM 不存在: " + id});
  if (vm->owner_type != "cluster-node") {
    return std::unexpected(Refusal{409, "只能终止集群节点 VM"});
  }
  if (vm->status == "terminated" || vm->status == "deleted") {
    return std::unexpected(Refusal{409, "VM 已终止"});
  }
  if (auto node = nodes_.find(vm->node_id); node != nodes_.end()) {
    // Drain first: running work goes back to the queue before the machine goes away.
    for (const auto& instance : std::vector<BrowserInstance>(node->second.instances)) {
      // The loop walks a copy, so requeue may change the node's own list without upsetting the
      // iteration. Instances whose task isn't known are passed over.
      if (const auto task = task_by_id_.find(instance.task_id); task != task_by_id_.end()) {
        requeue(tasks_.at(task->second), "VM terminated");
      }
    }
    node->second.status = NodeStatus::Offline;
    node->second.instances.clear();
    log(node->second, "warn", "ws_client", "VM terminating, node drained");
  }
  vm->status = "terminated";
  // Replaces any deployment timer still running, so the next deadline is the one that turns the
  // record to "deleted".
  vm->phase_until = now_ + kTerminatedLinger;
  emit("vm.terminated", {{"vmId", vm->id}, {"message", "VM " + vm->name + " 已终止,节点已下线"}});
  return vm->id;
}

// Tries three sources from exact to rough: the table, an estimate by type name when a matching
// credential exists, and fixed cautious values. An unrecognised type is therefore answered, not
// refused.
Outcome<SpecLimits> ClusterModel::spec_limits(const std::string& provider,
                                              const std::string& instance_type,
                                              const std::string& credential_id) const {
  if (std::find(kProviders.begin(), kProviders.end(), provider) == kProviders.end()) {
    return std::unexpected(Refusal{400, "未知云商: " + provider});
  }
  if (instance_type.empty())
    return std::unexpected(Refusal{400, "instanceType 不能为空"});
  for (const auto& known : kSpecTable) {
    if (known.provider == provider && known.type == instance_type) {
      return limits_for("table", known.vcpu, known.mem_gb);
    }
  }
  // With a credential of that provider the cloud's interface can be asked for the size.
  const bool can_ask = std::any_of(credentials_.begin(), credentials_.end(), [&](const auto& c) {
    // Both must match; a credential of another provider leads to the fallback.
    return c.id == credential_id && c.provider == provider;
  });
  if (can_ask) {
    // "xlarge" also contains "large", so it must win in the choice below. Such a type gets 4 vCPU
    // and 16 GB, hence at most 8 instances; a plain "large" gets 2 and 8, hence 4; anything else
    // gets 1 and 4, hence 2.
    const bool xl = instance_type.find("xlarge") != std::string::npos;
    const bool large = instance_type.find("large") != std::string::npos;
    const int vcpu = xl ? 4 : large ? 2 : 1;
    return limits_for("adapter", vcpu, vcpu * 4.0);
  }
  SpecLimits fallback;
  fallback.source = "fallback";
  fallback.max = 2;
  fallback.min = 1;
  fallback.target_idle = 1;
  fallback.idle_reap_ms = 300'000;
  fallback.note = "未识别规格 " + instance_type + ",按保守值估算;建议在高级选项中确认 capacity";
  return fallback;
}

// Only an unknown id is a refusal. A machine that can't be reached is a successful answer with
// check_error filled in, and a reachable one without a certificate leaves the date unset.
Outcome<CertHealth> ClusterModel::check_vm_cert(const std::string& id,
                                                Millis local_not_after) const {
  const Vm* vm = find_vm(id);
  if (vm == nullptr)
    return std::unexpected(Refusal{404, "VM 不存在: " + id});
  (void)local_not_after;
  CertHealth health;
  if (vm->public_ip.empty() || !vm->has_login_password) {
    health.check_error = "缺少公网 IP 或登录密码,无法 SSH";
  } else if (vm->status != "running" && vm->status != "active") {
    health.check_error = "ssh: connect to host " + vm->public_ip + " port 22: Connection timed out";
  } else if (vm->cert_not_after) {
    health.not_after = vm->cert_not_after;
    // Rounds down, so 59.9 days show as 59 and a certificate that ran out an hour ago shows as -1,
    // where plain truncation would say 0.
    health.days_left = static_cast<int>(
        std::floor(static_cast<double>(*vm->cert_not_after - now_) / static_cast<double>(kDay)));
  }
  return health;
}

// Sets the same conditions as check_vm_cert but refuses with 409, and the old date stays when it
// does.
Outcome<Millis> ClusterModel::refresh_vm_cert(const std::string& id, Millis local_not_after) {
  auto vm = std::find_if(vms_.begin(), vms_.end(), [&](const Vm& v) { return v.id == id; });
  if (vm == vms_.end())
    return std::unexpected(Refusal{404, "VM 不存在: " + id});
  if (vm->public_ip.empty() || !vm->has_login_password) {
    return std::unexpected(Refusal{409, "缺少公网 IP 或登录密码,无法推送证书"});
  }
  if (vm->status != "running" && vm->status != "active") {
    return std::unexpected(
        Refusal{409, "scp: connect to host " + vm->public_ip + " port 22: Connection timed out"});
  }
  vm->cert_not_after = local_not_after;
  // A machine that never went through cert-ready gets the same form of domain that step_vms
  // assigns.
  if (vm->proxy_domain.empty())
    vm->proxy_domain = vm->id + ".tunnel.tarvel.example";
  return local_not_after;
}

// Accepts only "deleted", which step_vms sets once the linger time is over. Removing the record
// frees its place under vms_per_org.
Outcome<std::string> ClusterModel::delete_vm_record(const std::string& id) {
  const auto vm = std::find_if(vms_.begin(), vms_.end(), [&](const Vm& v) { return v.id == id; });
  if (vm == vms_.end())
    return std::unexpected(Refusal{404, "VM 不存在: " + id});
  if (vm->status != "deleted") {
    return std::unexpected(
        Refusal{409, "当前状态为 " + vm->status + ",只有已销毁 (deleted) 的 VM 记录可以删除"});
  }
  vms_.erase(vm);
  return id;
}

}  // namespace tarvel::sim::cluster
