/*
 * Converts cluster records to JSON in two ways. The functions that return nlohmann::json build a
 * document, while the write_ functions append directly to a JsonText. The library sorts object
 * keys, so the direct writers must emit theirs in alphabetical order by hand to match. Optional
 * values are mostly left out when unset, but the autoscale settings keep their keys and show null.
 * The records are only read here.
 */
#include "simulator/cluster/record_json.hpp"

#include <cmath>

namespace tarvel::sim::cluster {
namespace {

// An unset time leaves the key out entirely, so a reader has to test for a missing key rather than
// for null.
void put_time(nlohmann::json& out, const char* key, const std::optional<Millis>& at) {
  if (at)
    out[key] = iso_time(*at);
}

// Treats an empty string as absent, so the answer does not distinguish between the two.
void put_text(nlohmann::json& out, const char* key, const std::string& text) {
  if (!text.empty())
    out[key] = text;
}

// Derives the figures from a hash of the task id, so repeated requests for a task agree without
// anything being stored. std::hash promises this only within one run of the program.
nlohmann::json result_data(const Task& task) {
  const auto h = static_cast<std::uint64_t>(std::hash<std::string>{}(task.id));
  nlohmann::json data = {{"schema", task.type + ".result"},
                         {"asin", task.target_asin},
                         {"marketplace", task.marketplace}};
  if (task.type == "keyword-search") {
    // Ranges from 20 to 319.
    data["resultCount"] = 20 + h % 300;
    // The number lies between 10000000 and 99999998, so it always has eight digits and the whole
    // text has ten characters.
    data["topAsins"] = {task.target_asin, "B0" + std::to_string(10000000 + h % 89999999)};
  } else {
    // Works in hundredths: 999 to 20998 becomes 9.99 to 209.98.
    data["price"] = {{"amount", static_cast<double>(999 + h % 20000) / 100.0},
                     {"currency", task.marketplace == "JP" ? "JPY" : "USD"}};
    data["inStock"] = h % 7 != 0;
    // Gives 3.0 to 4.9 in steps of a tenth.
    data["rating"] = static_cast<double>(30 + h % 20) / 10.0;
  }
  return data;
}

}  // namespace

// Scales, rounds to a whole number and scales back: 12.346 becomes 1234.6, then 1235, then 12.35.
// Halves round away from zero.
double cents(double usd) {
  return std::round(usd * 100.0) / 100.0;
}

// The keys in the initial list are always present. Those added afterwards depend on the task's
// state or on the value being set.
nlohmann::json task_json(const Task& task) {
  nlohmann::json out = {{"id", task.id},
                        {"buyerTaskId", task.buyer_task_id},
                        {"type", task.type},
                        {"status", to_string(task.status)},
                        {"attempt", task.attempt},
                        {"createdAt", iso_time(task.created_at)},
                        {"fallbackToDesktop", task.fallback_to_desktop},
                        {"traceId", task.trace_id},
                        {"marketplace", task.marketplace},
                        {"buyerAccountId", task.account_id},
                        {"accountName", task.account_name},
                        {"accountEmail", task.account_email},
                        {"targetAsin", task.target_asin},
                        {"targetUrl", task.target_url}};
  put_time(out, "assignedAt", task.assigned_at);
  put_time(out, "claimedAt", task.claimed_at);
  put_time(out, "startedAt", task.started_at);
  put_time(out, "completedAt", task.completed_at);
  // A lease time may still be set on a task that is no longer active, so the status decides
  // whether it is shown.
  if (is_active(task.status))
    put_time(out, "leaseExpiresAt", task.lease_expires_at);
  // Tests whether a value is set, not whether it is nonzero, so a duration of 0 is still reported.
  if (task.duration_ms)
    out["durationMs"] = *task.duration_ms;
  put_text(out, "failureReason", task.failure_reason);
  put_text(out, "nodeId", task.node_id);
  put_text(out, "nodeName", task.node_name);
  put_text(out, "nodeRegion", task.node_region);
  put_text(out, "batchId", task.batch_id);
  put_text(out, "batchName", task.batch_name);
  put_text(out, "chainId", task.chain_id);
  put_text(out, "chainName", task.chain_name);
  put_text(out, "chainStepKey", task.chain_step_key);
  if (task.status == TaskStatus::Completed) {
    nlohmann::json data = result_data(task);
    // The size is that of the compact text and must be taken before the next line moves the data
    // away.
    out["resultSizeBytes"] = data.dump().size();
    out["resultData"] = std::move(data);
    out["resultSchemaVersion"] = "1.2";
  }
  return out;
}

nlohmann::json decision_json(const Decision& decision) {
  // Starts as an explicit array, so a decision without candidates gives [] instead of null.
  nlohmann::json candidates = nlohmann::json::array();
  for (const auto& c : decision.candidates) {
    candidates.push_back({{"node_id", c.node_id},
                          {"score", c.score},
                          {"picked", c.picked},
                          {"factors",
                           {{"load", c.factors.load},
                            {"success", c.factors.success},
                            {"latency", c.factors.latency},
                            {"risk", c.factors.risk},
                            {"affinity", c.factors.affinity}}}});
  }
  nlohmann::json out = {{"id", decision.id},
                        {"pickReason", decision.pick_reason},
                        {"decidedAt", iso_time(decision.decided_at)},
                        {"candidates", std::move(candidates)},
                        {"weightsSnapshot",
                         {{"load", decision.weights.load},
                          {"success", decision.weights.success},
                          {"latency", decision.weights.latency},
                          {"risk", decision.weights.risk},
                          {"affinity_bonus", decision.weights.affinity_bonus}}}};
  // The key is missing when no picked node is recorded.
  put_text(out, "pickedNodeId", decision.picked_node_id);
  return out;
}

void write_node(JsonText& out, const Node& node) {
  // Keys in the document writer's (sorted) order.
  out.begin_object().field("activeTasks", node.active_tasks());
  // The reason appears only while the node is provisioning; in any other state a leftover text is
  // not shown.
  if (node.status == NodeStatus::Provisioning && !node.admission_reason.empty())
    out.field("admissionReason", node.admission_reason);
  out.field("agentVersion", node.agent_version).key("allowedMarketplaces").begin_array();
  for (const auto& marketplace : node.allowed_marketplaces)
    out.string(marketplace);
  // The capabilities go in unescaped, so that field must already hold valid JSON text. Anything
  // else would break the whole answer, not just this node.
  out.end_array()
      .key("capabilities")
      .raw(node.capabilities)
      .field("createdAt", iso_time(node.created_at))
      .field("engine", node.engine)
      .field("id", node.id)
      .field("instanceType", node.instance_type);
  // Optional fields are written at their sorted position, which is why the chain is interrupted
  // here instead of adding them at the end.
  if (node.last_heartbeat_at)
    out.field("lastHeartbeatAt", iso_time(*node.last_heartbeat_at));
  out.field("nodeName", node.name)
      .field("region", node.region)
      .field("status", to_string(node.status));
  if (!node.vm_id.empty())
    out.field("vmId", node.vm_id);
  out.field("wsEndpoint", node.ws_endpoint).end_object();
}

// Uses the status value as the index, so each value must be below kInstanceStatusCount. The array
// starts at zero, so states without instances are still reported as 0.
std::array<int, kInstanceStatusCount> instance_counts(const Node& node) {
  std::array<int, kInstanceStatusCount> counts{};
  for (const auto& instance : node.instances)
    ++counts[static_cast<std::size_t>(instance.status)];
  return counts;
}

namespace {

void write_instance(JsonText& out, const BrowserInstance& instance) {
  out.begin_object().field("pid", instance.pid).field("port", instance.port);
  // An instance without progress gets no progress key at all.
  if (instance.progress) {
    const auto& p = *instance.progress;
    out.key("progress").begin_object().field("netRequests", p.net_requests);
    if (!p.note.empty())
      out.field("note", p.note);
    out.field("phase", p.phase)
        .field("startedAt", p.started_at)
        .field("taskType", p.task_type)
        .field("updatedAt", p.updated_at)
        .field("url", p.url)
        .end_object();
  }
  out.field("restarts", instance.restarts)
      .field("status", to_string(instance.status))
      .field("tasksCompleted", instance.tasks_completed)
      .field("tasksFailed", instance.tasks_failed)
      .end_object();
}

}  // namespace

void write_pool_node(JsonText& out, const Node& node) {
  const auto counts = instance_counts(node);
  const auto count = [&counts](InstanceStatus status) {
    return counts[static_cast<std::size_t>(status)];
  };
  // Read once, so that the instances list and the live flag below cannot disagree within one
  // record.
  const bool live = node.live();
  // Keys in the document writer's (sorted) order.
  out.begin_object()
      .field("activeTasks", node.active_tasks())
      .key("breakdown")
      .begin_object()
      .field("busy", count(InstanceStatus::Busy))
      .field("crashed", count(InstanceStatus::Crashed))
      .field("ready", count(InstanceStatus::Ready))
      .field("reaping", count(InstanceStatus::Reaping))
      .field("starting", count(InstanceStatus::Starting))
      .end_object()
      .field("currentInstances", node.instances.size())
      .field("declaredMax", node.declared_max)
      .field("effectiveMax", node.effective_max)
      .field("instanceType", node.instance_type);
  // An unreachable agent reports no instances; the figures are the stored estimate.
  if (live) {
    out.key("instances").begin_array();
    for (const auto& instance : node.instances)
      write_instance(out, instance);
    out.end_array();
  }
  // Load and memory pressure are rounded to two decimals, so 0.4567 is shown as 0.46.
  out.field("live", live)
      .field("memPressure", std::round(node.mem_pressure * 100) / 100)
      .field("minInstances", node.min_instances)
      .field("nodeId", node.id)
      .field("nodeName", node.name)
      .field("region", node.region)
      .field("status", to_string(node.status))
      .field("systemLoad", std::round(node.system_load * 100) / 100)
      .end_object();
}

nlohmann::json log_line_json(const LogLine& line) {
  // Each inner pair begins with a string, which makes the library build an object rather than an
  // array of arrays.
  return {{"ts", iso_time(line.ts)},
          {"level", line.level},
          {"component", line.component},
          {"message", line.message}};
}

nlohmann::json autoscale_json(const AutoscaleConfig& c) {
  // Generic because the optionals hold different types. The return type is spelled out since the
  // two branches would otherwise deduce different ones.
  const auto opt = [](const auto& value) -> nlohmann::json {
    if (value)
      return *value;
    return nullptr;
  };
  return {{"enabled", c.enabled},
          {"targetDrainMinutes", opt(c.target_drain_minutes)},
          {"scaleUpQueueDepth", opt(c.scale_up_queue_depth)},
          {"minNodes", opt(c.min_nodes)},
          {"maxNodes", opt(c.max_nodes)},
          {"scaleDownIdleMinutes", opt(c.scale_down_idle_minutes)},
          {"dailyBudgetUsd", c.daily_budget_usd},
          {"monthlyBudgetUsd", c.monthly_budget_usd},
          {"warnAtPct", c.warn_at_pct},
          {"pauseOnOverage", c.pause_on_overage},
          {"alertEmailEnabled", c.alert_email_enabled},
          {"alertEmailTo", opt(c.alert_email_to)},
          {"alertWebhookEnabled", c.alert_webhook_enabled},
          {"alertWebhookUrl", opt(c.alert_webhook_url)},
          {"preferredRegions", c.preferred_regions},
          {"scoringWeights",
           {{"load", c.scoring_weights.load},
            {"success", c.scoring_weights.success},
            {"latency", c.scoring_weights.latency},
            {"risk", c.scoring_weights.risk},
            {"affinity_bonus", c.scoring_weights.affinity_bonus}}}};
}

// The node may be null, in which case the node key is left out. Only its id, name and status are
// copied into the VM's record.
void write_vm(JsonText& out, const Vm& vm, const Node* node) {
  // Skips the key for an empty text, and is called in between the fixed fields to keep the sorted
  // order.
  const auto optional = [&out](std::string_view key, const std::string& text) {
    if (!text.empty())
      out.field(key, text);
  };
  // Keys in the document writer's (sorted) order.
  out.begin_object()
      .field("createdAt", iso_time(vm.created_at))
      .field("id", vm.id)
      .field("instanceId", vm.instance_id)
      .field("instanceType", vm.instance_type);
  optional("name", vm.name);
  if (node != nullptr) {
    out.key("node")
        .begin_object()
        .field("id", node->id)
        .field("nodeName", node->name)
        .field("status", to_string(node->status))
        .end_object();
  }
  out.field("ownerType", vm.owner_type).field("provider", vm.provider);
  optional("provisionPhase", vm.provision_phase);
  optional("publicIpAddress", vm.public_ip);
  out.field("region", vm.region);
  optional("sshHint", vm.ssh_hint);
  out.field("status", vm.status).end_object();
}

// The accessKeyId field is filled from masked_access_key, and no other key material is read here.
nlohmann::json credential_json(const CloudCredential& c) {
  nlohmann::json out = {{"id", c.id},
                        {"name", c.name},
                        {"provider", c.provider},
                        {"isDefault", c.is_default},
                        {"accessKeyId", c.masked_access_key}};
  put_text(out, "region", c.region);
  return out;
}

nlohmann::json spec_limits_json(const SpecLimits& l) {
  nlohmann::json out = {{"source", l.source},
                        {"max", l.max},
                        {"min", l.min},
                        {"targetIdle", l.target_idle},
                        {"idleReapMs", l.idle_reap_ms}};
  // Written whenever a value is set, including 0; an unset one leaves the key out.
  if (l.vcpu)
    out["vcpu"] = *l.vcpu;
  if (l.mem_gb)
    out["memGb"] = *l.mem_gb;
  put_text(out, "note", l.note);
  return out;
}

nlohmann::json alert_json(const Alert& a) {
  nlohmann::json out = {
      {"id", a.id}, {"level", a.level}, {"message", a.message}, {"at", iso_time(a.at)}};
  put_text(out, "link", a.link);
  return out;
}

}  // namespace tarvel::sim::cluster
