// Platform VM operations: the machine list across organisations, the local tunnel
// certificate and pushing it to the machines, removing records of destroyed machines.
#include <cmath>

#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// The threshold is inclusive and is compared with whole days rounded down, so a certificate with
// 14 days and 23 hours left already gets the warning.
constexpr int kCertWarnDays = 14;
// About what one machine takes as text, so that the list's answer grows in few steps.
constexpr std::size_t kOpsVmTextBytes = 240;

// The organisations whose machines the caller may operate on.
std::vector<std::string> reachable_orgs(const RouteContext& context, const Principal& principal,
                                        bool platform_wide) {
  // The flag comes from the caller of this function and is not checked against the principal's
  // role here, so pass true only once is_platform_admin has been established.
  if (!platform_wide)
    return {principal.org_id};
  std::vector<std::string> orgs = context.clusters.org_ids();
  // Adds the caller's own organisation when org_ids does not list it, and only then, so no
  // organisation is visited twice.
  if (std::find(orgs.begin(), orgs.end(), principal.org_id) == orgs.end()) {
    orgs.push_back(principal.org_id);
  }
  return orgs;
}

// The organisation holding the VM: the caller's own first, any for a platform admin.
std::optional<std::string> org_of_vm(const RouteContext& context, const Principal& principal,
                                     const std::string& vm_id) {
  // Tries the organisations in the order reachable_orgs returns them and stops at the first that
  // has the machine. Each is entered by its own with call, so the machine may be gone when a
  // handler enters the model again; handlers therefore still check the outcome of their own call.
  for (const auto& org : reachable_orgs(context, principal, is_platform_admin(principal))) {
    const bool found = context.clusters.with(
        org, [&](const ClusterModel& model) { return model.find_vm(vm_id) != nullptr; });
    if (found)
      return org;
  }
  return std::nullopt;
}

// Writes one machine for the operations list. Empty addresses, names and domains are left out
// instead of being sent as empty strings, and of the login password only its presence is told. A
// new key has to be inserted at its sorted place.
void write_ops_vm(JsonText& out, const Vm& vm, const std::string& org) {
  const auto optional = [&out](std::string_view key, const std::string& text) {
    if (!text.empty())
      out.field(key, text);
  };
  // Keys in the document writer's (sorted) order.
  out.begin_object();
  optional("eipIp", vm.eip_ip);
  out.field("enterpriseId", org)
      .field("hasLoginPassword", vm.has_login_password)
      .field("id", vm.id);
  optional("name", vm.name);
  out.field("provider", vm.provider);
  optional("proxyDomain", vm.proxy_domain);
  optional("publicIp", vm.public_ip);
  out.field("region", vm.region).field("status", vm.status).end_object();
}

// Whole days from now until at, rounded down: 36 hours gives 1. One hour past the time gives -1,
// where plain truncation would give 0 and look like the last day.
int days_until(Millis at, Millis now) {
  return static_cast<int>(std::floor(static_cast<double>(at - now) / static_cast<double>(kDay)));
}

// Both shapes carry vmId and success, and rotate-certs reads success to sort its results. In the
// failed shape stderr is a fixed text; the actual reason is in errorMessage.
nlohmann::json refresh_json(const Outcome<Millis>& outcome, const std::string& vm_id) {
  if (outcome)
    return {{"vmId", vm_id}, {"success", true}, {"certNotAfter", iso_time(*outcome)}};
  return {{"vmId", vm_id},
          {"success", false},
          {"errorMessage", outcome.error().message},
          {"stderr", "exit status 255"}};
}

}  // namespace

// Handlers keep a reference to context, which must outlive the router. Routes naming one machine
// first find its organisation with org_of_vm and then enter that organisation's model.
void register_vm_ops_routes(ApiRouter& router, const RouteContext& context) {
  router.add(
      "GET", "/platform/vm-ops/vms", Access::Authenticated,
      guarded(Need::VmOps, [&context](const ApiRequest&, const Principal& principal) {
        // The scope follows from the caller's role alone; rotate-certs, in contrast, needs it
        // asked for.
        const bool platform = is_platform_admin(principal);
        JsonText text;
        // The opening is written by hand and closed by the "]}" after the loop, so the two must be
        // changed together.
        text.raw(platform ? R"({"scope":"platform","vms":[)" : R"({"scope":"enterprise","vms":[)");
        for (const auto& org : reachable_orgs(context, principal, platform)) {
          context.clusters.with(org, [&](const ClusterModel& model) {
            // Adds this organisation's estimate to what is already written: with 1,000 bytes so
            // far and 5 machines it asks for 1,000 + 5 * 240 = 2,200.
            text.reserve(text.text().size() + model.vms().size() * kOpsVmTextBytes);
            for (const Vm& vm : model.vms())
              write_ops_vm(text, vm, org);
          });
        }
        return std::move(text.raw("]}")).response();
      }));

  router.add("GET", "/platform/vm-ops/local-cert", Access::Authenticated,
             guarded(Need::VmOps, [&context](const ApiRequest&, const Principal& principal) {
               // The remaining days are counted from the time of the caller's cluster model, not
               // from the system clock.
               const Millis now = context.clusters.with(
                   principal.org_id, [](const ClusterModel& model) { return model.now(); });
               const int days = days_until(context.local_cert_not_after, now);
               nlohmann::json out = {{"exists", true},
                                     {"daysUntilExpiry", days},
                                     {"subject", "CN=*.tunnel.tarvel.example"},
                                     {"notAfter", iso_time(context.local_cert_not_after)},
                                     {"issuer", "C=US, O=Let's Encrypt, CN=R11"}};
               if (days <= kCertWarnDays) {
                 out["warning"] = "证书将在 " + std::to_string(days) + " 天内到期,等待自动续期";
               }
               return json_response(std::move(out));
             }));

  router.add(
      "GET", "/platform/vm-ops/vms/{vmId}/health", Access::Authenticated,
      guarded(Need::VmOps, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("vmId");
        const auto org = org_of_vm(context, principal, id);
        if (!org)
          return error_response(404, "VM 不存在: " + id);
        return context.clusters.with(*org, [&](const ClusterModel& model) {
          // A refusal ends the request, whereas check_error is part of a normal answer. The keys
          // for the error, the days left and the expiry appear only when the check supplied them.
          const auto health = model.check_vm_cert(id, context.local_cert_not_after);
          if (!health)
            return refusal_response(health.error());
          nlohmann::json out = {{"vmId", id}, {"checkedAt", iso_time(model.now())}};
          if (!health->check_error.empty())
            out["checkError"] = health->check_error;
          if (health->days_left)
            out["certDaysLeft"] = *health->days_left;
          if (health->not_after)
            out["certNotAfter"] = iso_time(*health->not_after);
          return json_response(std::move(out));
        });
      }));

  router.add(
      "POST", "/platform/vm-ops/vms/{vmId}/refresh-cert", Access::Authenticated,
      guarded(Need::VmOps, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("vmId");
        const auto org = org_of_vm(context, principal, id);
        if (!org)
          return error_response(404, "VM 不存在: " + id);
        // A refused refresh is not turned into an error response: the caller gets the refresh_json
        // body with success false and must look at that field.
        return context.clusters.with(*org, [&](ClusterModel& model) {
          return json_response(
              refresh_json(model.refresh_vm_cert(id, context.local_cert_not_after), id));
        });
      }));

  router.add(
      "POST", "/platform/vm-ops/rotate-certs", Access::Authenticated,
      guarded(Need::VmOps, [&context](const ApiRequest& request, const Principal& principal) {
        // Without scope=platform even a platform admin rotates only their own organisation's
        // machines. Asking for it without the role is refused before any machine is touched.
        const bool platform = query_first(request, "scope") == "platform";
        if (platform && !is_platform_admin(principal)) {
          return error_response(403, "权限不足: 跨企业轮换需要 platform:admin");
        }
        nlohmann::json success = nlohmann::json::array();
        nlohmann::json failed = nlohmann::json::array();
        for (const auto& org : reachable_orgs(context, principal, platform)) {
          context.clusters.with(org, [&](ClusterModel& model) {
            // The IDs are copied first so that the walk over model.vms() is finished before
            // refresh_vm_cert gets to change the model.
            std::vector<std::string> targets;
            for (const Vm& vm : model.vms()) {
              // Every machine that carries, or should carry, the tunnel certificate.
              if (vm.status != "deleted" && vm.status != "terminated" &&
                  (!vm.proxy_domain.empty() || vm.owner_type == "cluster-node")) {
                targets.push_back(vm.id);
              }
            }
            // A failed refresh goes to the failed list and the loop carries on with the next
            // machine.
            for (const auto& id : targets) {
              auto result =
                  refresh_json(model.refresh_vm_cert(id, context.local_cert_not_after), id);
              // Added here because refresh_json does not know the organisation, and one answer may
              // cover several.
              result["enterpriseId"] = org;
              (result["success"].get<bool>() ? success : failed).push_back(std::move(result));
            }
          });
        }
        return json_response({{"success", std::move(success)}, {"failed", std::move(failed)}});
      }));

  router.add(
      "DELETE", "/platform/vm-ops/vms/{vmId}/record", Access::Authenticated,
      guarded(Need::VmOps, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("vmId");
        const auto org = org_of_vm(context, principal, id);
        if (!org)
          return error_response(404, "VM 不存在: " + id);
        const auto outcome = context.clusters.with(
            *org, [&](ClusterModel& model) { return model.delete_vm_record(id); });
        if (!outcome)
          return refusal_response(outcome.error());
        ApiResponse response;
        // Success is answered with 204 and no body is set.
        response.status = 204;
        return response;
      }));
}

}  // namespace tarvel::sim::cluster
