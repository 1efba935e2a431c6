// A task's artifacts and their downloads.
#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// The part after /api/v1 has to match the public download route below, and the segments appended
// to it follow that route's order: org, task, kind, signature.
constexpr const char* kDownloadPrefix = "/api/v1/buyer/cluster/artifacts/";

}  // namespace

// Both handlers keep a reference to the context, so it has to outlive the router they are added
// to.
void register_artifact_routes(ApiRouter& router, const RouteContext& context) {
  router.add(
      "GET", "/buyer/cluster/tasks/{taskId}/artifacts", Access::Authenticated,
      guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string id = request.params.at("taskId");
        // The callback copies the task and the cluster's clock out together, so the artifacts are
        // generated and hashed after with() has returned, from one consistent moment. An unknown
        // task gives an empty optional and a 404.
        const auto found = context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
          const Task* task = model.find_task(id);
          return task == nullptr ? std::optional<std::pair<Task, Millis>>{}
                                 : std::make_pair(*task, model.now());
        });
        if (!found)
          return error_response(404, "任务不存在: " + id);
        const auto& [task, now] = *found;
        nlohmann::json list = nlohmann::json::array();
        for (const auto& artifact : artifacts_for(task, now)) {
          // Size and hash are taken from the content generated for this request. An artifact still
          // uploading has empty content, so it is listed with size 0 and the hash of no bytes.
          nlohmann::json item = {{"id", artifact.id},
                                 {"kind", artifact.kind},
                                 {"stepKey", artifact.step_key},
                                 {"sizeBytes", artifact.content.size()},
                                 {"sha256", sha256_hex(artifact.content)},
                                 {"expiresAt", iso_time(artifact.expires_at)},
                                 {"status", artifact.status}};
          // Only committed artifacts get an address, since the download route answers 409 for the
          // others.
          if (artifact.status == "committed") {
            item["downloadUrl"] = context.public_base_url + kDownloadPrefix + principal.org_id +
                                  "/" + task.id + "/" + artifact.kind + "/" +
                                  context.signer.sign(principal.org_id, task.id, artifact.kind);
          }
          list.push_back(std::move(item));
        }
        return json_response({{"artifacts", std::move(list)}});
      }));

  // Opened by the browser in a new window, so no bearer token comes along: the signature
  // in the address is what admits the caller.
  router.add("GET", "/buyer/cluster/artifacts/{orgId}/{taskId}/{kind}/{signature}", Access::Public,
             busy_answered([&context](const ApiRequest& request) {
               const std::string& org = request.params.at("orgId");
               const std::string& task_id = request.params.at("taskId");
               const std::string& kind = request.params.at("kind");
               // This check comes before the lookup because org, task and kind are all taken from
               // the address. A bad signature gets the same answer as an unknown kind, so the
               // reply does not tell which of the two was wrong.
               if (!context.signer.verify(org, task_id, kind, request.params.at("signature"))) {
                 return error_response(404, "产物不存在");
               }
               // There is no principal on a public route, so the org in the signed address picks
               // the cluster.
               const auto found = context.clusters.with(org, [&](const ClusterModel& model) {
                 const Task* task = model.find_task(task_id);
                 return task == nullptr ? std::optional<std::pair<Task, Millis>>{}
                                        : std::make_pair(*task, model.now());
               });
               if (!found)
                 return error_response(404, "产物已过期或任务已归档");
               // The content is generated again from the task as it is now; the loop variable is
               // not const so that the content can be moved into the response.
               for (auto& artifact : artifacts_for(found->first, found->second)) {
                 if (artifact.kind != kind)
                   continue;
                 if (artifact.status != "committed")
                   return error_response(409, "产物尚未上传完成");
                 // At exactly expires_at the download is still served; it is refused from the next
                 // millisecond on.
                 if (found->second > artifact.expires_at)
                   return error_response(410, "产物已过期");
                 ApiResponse response;
                 response.raw = std::move(artifact.content);
                 response.content_type = artifact.content_type;
                 response.headers.emplace_back(
                     "Content-Disposition", "attachment; filename=\"" + artifact.file_name + "\"");
                 response.headers.emplace_back("Cache-Control", "private, max-age=3600");
                 return response;
               }
               return error_response(404, "产物不存在");
             }));
}

}  // namespace tarvel::sim::cluster
