#pragma once
// Each user's notifications, generated from what happens in their organisation's cluster.
//
// Event types it turns into notifications (all others are ignored):
//   task.completed        → "task_completed", at most one per organisation and minute,
//                           counting the completions since the previous one
//   task.failed           → "risk_alert" when the failure points at the buyer account
//                           (category/reason mentions risk, captcha, ban or account),
//                           otherwise "system"; at most one per organisation and minute
//   vm.created, vm.provision-failed, vm.terminated, node.offline, vm.* → "vm_event"
//   budget.alert, credential.expiring, resource.expiring, session.anomaly → "system"
// A notification tied to a preference key (vm_created, provision_failed, budget_alert,
// credential_expiry, resource_expiring, session_anomaly) skips users who switched it off.
// What tells of the cluster (tasks, machines, nodes, budget) goes only to members who may
// read the cluster: "buyer:cluster:read" or "platform:admin" (see reads_cluster).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/http/api.hpp"
#include "simulator/http/clock.hpp"
#include "simulator/platform/notification_preferences.hpp"

namespace tarvel::sim {

struct Notification {
  std::string id;
  std::string type;  // risk_alert, vm_event, system, task_completed
  std::string title;
  std::string body;
  bool read = false;
  std::int64_t created_at_ms = 0;

  nlohmann::json to_json() const;
};

struct NotificationDraft {
  std::string type;
  std::string title;
  std::string body;
  std::string preference_key;    // "" when no switch governs it
  bool tells_of_cluster = true;  // only for members who may read the cluster
};

// Whether an account with these scopes may see what happens in its organisation's cluster.
bool reads_cluster(const std::vector<std::string>& scopes);

struct NotificationQuery {
  std::string type;  // "" = all
  bool unread_only = false;
  std::size_t limit = 50;
  std::size_t offset = 0;
};

class NotificationCenter {
 public:
  using UsersOfOrg = std::function<std::vector<std::string>(const std::string& org_id)>;
  using ReadsCluster = std::function<bool(const std::string& user_id)>;

  NotificationCenter(UsersOfOrg users_of_org, ReadsCluster reads_cluster,
                     const NotificationPreferences& preferences, Clock clock);

  // Follows `hub` until this object is destroyed.
  void attach(EventHub& hub);
  void on_event(const ClusterEvent& event);

  void notify_org(const std::string& org_id, const NotificationDraft& draft);
  void notify_user(const std::string& user_id, const NotificationDraft& draft,
                   std::int64_t created_at_ms, bool read = false);

  // Newest first: {data: [...], total, unreadCount}.
  nlohmann::json list(const std::string& user_id, const NotificationQuery& query) const;
  std::size_t unread_count(const std::string& user_id) const;
  bool mark_read(const std::string& user_id, const std::string& id);
  std::size_t mark_all_read(const std::string& user_id);
  bool remove(const std::string& user_id, const std::string& id);

  // Per user; the oldest go first beyond it.
  static constexpr std::size_t kKeepPerUser = 1000;
  // Bursty happenings are summed up over this window.
  static constexpr std::int64_t kCoalesceMs = 60'000;

 private:
  struct Burst {
    std::int64_t last_emitted_ms = 0;
    int pending = 0;
  };
  // Counts one happening; true when enough time passed to report the burst now.
  std::optional<int> take_burst(const std::string& key);
  std::optional<NotificationDraft> draft_for(const ClusterEvent& event);

  UsersOfOrg users_of_org_;
  ReadsCluster reads_cluster_;
  const NotificationPreferences& preferences_;
  Clock clock_;

  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::deque<Notification>> by_user_;  // newest at the front
  std::map<std::string, Burst> bursts_;                      // org + event type
  // Last, so it is dropped first: no event arrives while the state above is torn down.
  std::unique_ptr<EventHub::Subscription> subscription_;
};

}  // namespace tarvel::sim
