// The VM fleet: list, detail, order, enrol, terminate; cloud accounts and pool sizing.
#include <algorithm>

#include "simulator/cluster/cluster_limits.hpp"
#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// Longest credentialId accepted, counted in bytes: 128 passes and 129 is refused.
constexpr std::size_t kMaxIdLength = 128;
// About what one machine takes as text, so that the fleet's answer grows in few steps.
constexpr std::size_t kVmTextBytes = 440;

// Finds the node a machine is linked to, or null when the model has none under vm.node_id. The
// pointer leads into the model's node map, so use it only inside the same with callback.
const Node* node_of(const ClusterModel& model, const Vm& vm) {
  const auto found = model.nodes().find(vm.node_id);
  return found == model.nodes().end() ? nullptr : &found->second;
}

// A whole number within the limits table's range for `key`; absent or null: not given.
template <typename T>
std::expected<std::optional<T>, std::string> optional_integer(const nlohmann::json& body,
                                                              const char* key,
                                                              const IntRange& range) {
  // The result has three states: an error for a bad value, an empty optional when the key is
  // absent or null, and otherwise the number. Callers must test the expected first and the
  // optional second. The contains test has to precede body[key], because indexing a const JSON
  // object with a missing key is undefined.
  if (!body.contains(key) || body[key].is_null())
    return std::optional<T>{};
  if (auto problem = integer_problem(body[key], key, range))
    return std::unexpected(std::move(*problem));
  // integer_problem has already refused what is not a whole number in range, so reading through
  // double also takes a number written as 5.0 and the cast drops no fraction.
  return std::optional<T>{static_cast<T>(body[key].get<double>())};
}

// Turns the order body into a request, or into the message for the first rule it breaks. Required
// fields come first, then the instance type, then the optional pool sizes, and last the checks
// between those sizes. It never touches the model, so the route can refuse a bad body before
// entering it.
std::expected<VmCreateRequest, std::string> parse_create(const nlohmann::json& body) {
  if (!body.is_object())
    return std::unexpected("请求体须为 JSON 对象");
  VmCreateRequest request;
  if (!body.contains("credentialId") || !body["credentialId"].is_string()) {
    return std::unexpected("credentialId 必填");
  }
  request.credential_id = body["credentialId"].get<std::string>();
  if (request.credential_id.size() > kMaxIdLength)
    return std::unexpected("credentialId 过长");
  const ClusterLimits& bounds = limits();
  // Built once because a missing region, one that is not a string and a malformed code all get the
  // same message.
  const std::string region_rule = "region 须为区域代码: 小写字母、数字和 -,至多 " +
                                  std::to_string(bounds.region_length) + " 个字符";
  if (!body.contains("region") || !body["region"].is_string())
    return std::unexpected(region_rule);
  request.region = body["region"].get<std::string>();
  if (!valid_region_code(request.region))
    return std::unexpected(region_rule);
  // count is required, so absence is an error here; a null goes on to integer_problem, unlike the
  // optional numbers below, where null means not given.
  if (!body.contains("count"))
    return std::unexpected(range_message("count", bounds.vm_count));
  if (auto problem = integer_problem(body["count"], "count", bounds.vm_count))
    return std::unexpected(std::move(*problem));
  request.count = static_cast<int>(body["count"].get<double>());
  // Leaving instanceSpec out keeps the request's default, but an explicit null is refused because
  // it is not a string.
  if (body.contains("instanceSpec")) {
    if (!body["instanceSpec"].is_string() ||
        !valid_machine_type(body["instanceSpec"].get<std::string>())) {
      return std::unexpected("instanceSpec 须为机型代码: 字母、数字、. - _,至多 " +
                             std::to_string(bounds.instance_spec_length) + " 个字符");
    }
    request.instance_spec = body["instanceSpec"].get<std::string>();
  }
  // All four are parsed before any error is returned. The loop then reports the first failure in
  // the order listed: if capacity and targetIdle are both bad, the message is about capacity. An
  // empty optional counts as success here.
  auto capacity = optional_integer<int>(body, "capacity", bounds.capacity);
  auto min_instances = optional_integer<int>(body, "minInstances", bounds.min_instances);
  auto target_idle = optional_integer<int>(body, "targetIdle", bounds.target_idle);
  auto idle_reap = optional_integer<Millis>(body, "idleReapMs", bounds.idle_reap_ms);
  // The pointers refer to errors held in the four locals above, so nothing is copied until one is
  // returned.
  for (const auto* error :
       {capacity ? nullptr : &capacity.error(), min_instances ? nullptr : &min_instances.error(),
        target_idle ? nullptr : &target_idle.error(), idle_reap ? nullptr : &idle_reap.error()}) {
    if (error != nullptr)
      return std::unexpected(*error);
  }
  request.capacity = *capacity;
  request.min_instances = *min_instances;
  request.target_idle = *target_idle;
  request.idle_reap_ms = *idle_reap;
  // A pool cannot keep more instances warm or idle than it may hold.
  if (request.capacity) {
    // These compare optionals, and an empty one is less than any number. With capacity 4,
    // minInstances 5 is refused while an omitted minInstances passes.
    if (request.min_instances > request.capacity)
      return std::unexpected("minInstances 不能大于 capacity");
    if (request.target_idle > request.capacity)
      return std::unexpected("targetIdle 不能大于 capacity");
  }
  return request;
}

}  // namespace

// Handlers hold context by reference, so it must outlive the router. Bodies are checked before the
// model is entered; refusals by the model itself are turned into answers by refusal_response.
void register_vm_fleet_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/vm-fleet", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               JsonText text;
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 // The text is written while the model is held, because the machines and the nodes
                 // found by node_of are references into it. Three machines reserve 3 * 440 = 1320
                 // bytes up front.
                 text.reserve(model.vms().size() * kVmTextBytes).raw("[");
                 for (const Vm& vm : model.vms())
                   write_vm(text, vm, node_of(model, vm));
               });
               // Moves the text out into the response, so it must not be used afterwards.
               return std::move(text.raw("]")).response();
             }));

  router.add("GET", "/buyer/cluster/vm-fleet/spec-limits", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const auto outcome =
                   context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                     return model.spec_limits(query_first(request, "provider"),
                                              query_first(request, "instanceType"),
                                              query_first(request, "credentialId"));
                   });
               if (!outcome)
                 return refusal_response(outcome.error());
               return json_response(spec_limits_json(*outcome));
             }));

  router.add("GET", "/buyer/cluster/vm-fleet/{vmId}", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const std::string id = request.params.at("vmId");
               // The whole answer is built inside the callback since vm and its node point into
               // the model. Both paths must return the same response type for the lambda to
               // compile.
               return context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const Vm* vm = model.find_vm(id);
                 if (vm == nullptr)
                   return error_response(404, "VM 不存在: " + id);
                 JsonText text;
                 write_vm(text, *vm, node_of(model, *vm));
                 return std::move(text).response();
               });
             }));

  router.add("GET", "/buyer/cluster/cloud-credentials", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               nlohmann::json list = nlohmann::json::array();
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 for (const auto& c : model.credentials())
                   list.push_back(credential_json(c));
               });
               return json_response(std::move(list));
             }));

  router.add(
      "POST", "/buyer/cluster/vm-fleet", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        // A body that fails parsing never reaches create_vms.
        auto parsed = parse_create(request.body);
        if (!parsed)
          return error_response(400, parsed.error());
        const auto outcome = context.clusters.with(
            principal.org_id, [&](ClusterModel& model) { return model.create_vms(*parsed); });
        if (!outcome)
          return refusal_response(outcome.error());
        // count is taken from the IDs the model returned, not from the number asked for.
        return json_response({{"count", outcome->size()}, {"vmIds", *outcome}}, 201);
      }));

  router.add(
      "DELETE", "/buyer/cluster/vm-fleet/{vmId}", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("vmId");
        const auto outcome = context.clusters.with(
            principal.org_id, [&](ClusterModel& model) { return model.terminate_vm(id); });
        if (!outcome)
          return refusal_response(outcome.error());
        // The status is a fixed word sent once terminate_vm has succeeded; it is not read back
        // from the machine.
        return json_response({{"id", id}, {"status", "terminated"}});
      }));

  router.add(
      "POST", "/buyer/cluster/vm-fleet/{vmId}/enroll", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("vmId");
        // Uses the bulk call with a single ID and relies on getting at least one outcome back,
        // since front() on an empty list is undefined.
        const auto outcomes = context.clusters.with(
            principal.org_id, [&](ClusterModel& model) { return model.enrol_vms({id}); });
        if (!outcomes.front().error.empty()) {
          // The status depends on the exact error text: only this wording becomes 404 and any
          // other error 409. Changing the wording in the model means changing it here too.
          return error_response(outcomes.front().error == "VM 不存在" ? 404 : 409,
                                outcomes.front().error);
        }
        return json_response(
            {{"id", id}, {"message", "已下发,部署完成后节点自动出现在「节点列表」"}});
      }));

  router.add(
      "POST", "/buyer/cluster/vm-fleet/enroll-bulk", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const nlohmann::json& body = request.body;
        const IntRange& allowed = limits().bulk_enrol_ids;
        // The order matters: each test makes the next one valid, from object to key to array to
        // size to element type. One ID that is not a string refuses the whole list, so the
        // conversion to strings below cannot throw on a type mismatch.
        if (!body.is_object() || !body.contains("ids") || !body["ids"].is_array() ||
            !allowed.contains(static_cast<std::int64_t>(body["ids"].size())) ||
            !std::all_of(body["ids"].begin(), body["ids"].end(),
                         [](const auto& id) { return id.is_string(); })) {
          return error_response(400, "ids 须为 " + std::to_string(allowed.min) + "–" +
                                         std::to_string(allowed.max) + " 个 VM ID 的列表");
        }
        const auto ids = body["ids"].get<std::vector<std::string>>();
        const auto outcomes = context.clusters.with(
            principal.org_id, [&](ClusterModel& model) { return model.enrol_vms(ids); });
        int enrolled = 0;
        nlohmann::json failed = nlohmann::json::array();
        // A machine that fails does not fail the request. With three IDs and one error, the answer
        // has enrolled 2 and one entry in failed, carrying its ID and reason.
        for (const auto& outcome : outcomes) {
          if (outcome.error.empty()) {
            ++enrolled;
          } else {
            failed.push_back({{"id", outcome.vm_id}, {"error", outcome.error}});
          }
        }
        return json_response({{"enrolled", enrolled}, {"failed", std::move(failed)}});
      }));
}

}  // namespace tarvel::sim::cluster
