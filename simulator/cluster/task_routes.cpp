// Task list, one task, retry and cancel, dispatch decisions.
#include <sstream>

#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// Upper bound handed to parse_limit for the task list.
constexpr std::size_t kMaxTaskPage = 1000;

// `status` may repeat and may list several statuses separated by commas; "all" means any.
std::expected<std::vector<TaskStatus>, std::string> parse_statuses(const ApiRequest& request) {
  // One unknown status fails the whole request rather than being skipped. Empty items and "all"
  // add nothing, so a request with no status, or only "all", returns an empty list.
  std::vector<TaskStatus> statuses;
  const auto [first, last] = request.query.equal_range("status");
  for (auto it = first; it != last; ++it) {
    std::stringstream list(it->second);
    std::string item;
    while (std::getline(list, item, ',')) {
      if (item.empty() || item == "all")
        continue;
      const auto status = parse_task_status(item);
      if (!status)
        return std::unexpected("未知任务状态: " + item);
      // Keeps each status once, in order of first appearance, even when it is repeated across
      // several parameters.
      if (std::find(statuses.begin(), statuses.end(), *status) == statuses.end()) {
        statuses.push_back(*status);
      }
    }
  }
  return statuses;
}

// Common body of the retry and cancel routes. The flag picks the model call; both calls give the
// same kind of outcome, so a refusal or the resulting task is answered in one place.
ApiResponse task_action(const RouteContext& context, const ApiRequest& request,
                        const Principal& principal, bool retry) {
  const std::string id = request.params.at("taskId");
  const auto outcome = context.clusters.with(principal.org_id, [&](ClusterModel& model) {
    return retry ? model.retry_task(id) : model.cancel_task(id);
  });
  if (!outcome)
    return refusal_response(outcome.error());
  return json_response(task_json(*outcome));
}

}  // namespace

// The handlers capture context by reference, so it must outlive the router they are stored in.
// Handlers that only read take the model as const, while retry and cancel take it mutable and ask
// for Need::Manage.
void register_task_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/tasks", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               // Statuses and limit are both checked before the model is entered, so a malformed
               // query costs no time under the lock. The first problem found is the one reported.
               auto statuses = parse_statuses(request);
               if (!statuses)
                 return error_response(400, statuses.error());
               auto limit = parse_limit(request, 50, kMaxTaskPage);
               if (!limit)
                 return error_response(400, limit.error());
               // The callback below only borrows this query, which works because with runs it
               // before returning.
               TaskQuery query{*statuses, *limit, query_first(request, "nodeId"),
                               query_first(request, "type")};
               // Copy under the lock, serialise after it.
               const auto tasks = context.clusters.with(
                   principal.org_id,
                   [&](const ClusterModel& model) { return model.list_tasks(query); });
               nlohmann::json list = nlohmann::json::array();
               for (const auto& task : tasks)
                 list.push_back(task_json(task));
               return json_response({{"tasks", std::move(list)}});
             }));

  router.add("GET", "/buyer/cluster/tasks/{taskId}", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const std::string id = request.params.at("taskId");
               // Copy under the lock, serialise after it.
               const auto task = context.clusters.with(
                   principal.org_id, [&](const ClusterModel& model) -> std::optional<Task> {
                     // The pointer leads into the model and is good only inside this callback, so
                     // the task itself is copied into the optional. The spelled-out return type
                     // lets nullopt and a task share one result.
                     const Task* found = model.find_task(id);
                     return found == nullptr ? std::nullopt : std::optional<Task>(*found);
                   });
               return task ? json_response(task_json(*task))
                           : error_response(404, "任务不存在: " + id);
             }));

  router.add(
      "POST", "/buyer/cluster/tasks/{taskId}/retry", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        // true selects retry_task.
        return task_action(context, request, principal, true);
      }));
  router.add(
      "POST", "/buyer/cluster/tasks/{taskId}/cancel", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        // false selects cancel_task.
        return task_action(context, request, principal, false);
      }));

  router.add("GET", "/buyer/cluster/tasks/{taskId}/decision", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               const std::string id = request.params.at("taskId");
               const auto decisions =
                   context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                     // Looks the path's ID up with find_by_buyer_task, not with find_task as the
                     // single-task route does. The decisions are copied out here, so the loop
                     // below no longer needs the model.
                     const Task* task = model.find_by_buyer_task(id);
                     return task == nullptr ? std::vector<Decision>{} : task->decisions;
                   });
               // Unknown or archived tasks have no decision on record: an empty list.
               nlohmann::json list = nlohmann::json::array();
               // Walks backwards, so the decision stored last comes first in the answer.
               for (auto it = decisions.rbegin(); it != decisions.rend(); ++it) {
                 list.push_back(decision_json(*it));
               }
               return json_response({{"decisions", std::move(list)}});
             }));
}

}  // namespace tarvel::sim::cluster
