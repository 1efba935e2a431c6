/*
 * Turns cluster events into notifications and keeps them in memory, one newest-first list per
 * user. An event passes through on_event() to draft_for(), which words it or drops it, then
 * notify_org() picks the recipients by access and preference, and notify_user() files a copy for
 * each. Frequent task events are merged on the way by take_burst(). The burst counters and the
 * lists share one mutex, taken separately in each step and never held across the user and
 * preference lookups.
 */
#include "simulator/platform/notification_center.hpp"

#include <algorithm>
#include <array>
#include <iterator>

namespace tarvel::sim {
namespace {

// Key order is priority: the first non-empty string wins, and values of other types are passed
// over. With {"reason": "", "error": "timeout"} and those keys in that order, the result is
// "timeout".
std::string text_of(const nlohmann::json& data, std::initializer_list<const char*> keys) {
  if (!data.is_object()) {
    return "";
  }
  for (const char* key : keys) {
    auto it = data.find(key);
    if (it != data.end() && it->is_string() && !it->get<std::string>().empty()) {
      return it->get<std::string>();
    }
  }
  return "";
}

// Only the first non-empty field is searched. "Captcha_Timeout" as category is a risk, but
// category "network" hides a captcha named in "reason".
bool mentions_account_risk(const nlohmann::json& data) {
  std::string cause =
      text_of(data, {"category", "failureCategory", "failureReason", "reason", "error"});
  std::ranges::transform(cause, cause.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  constexpr std::array<std::string_view, 4> kWords = {"risk", "captcha", "ban", "account"};
  return std::ranges::any_of(
      kWords, [&](std::string_view w) { return cause.find(w) != std::string::npos; });
}

// Wording for an event that needs no counting. An empty preference_key means users can't switch
// the notice off; tells_of_cluster limits it to users who may read the cluster.
struct PlainRule {
  std::string_view event;
  std::string_view type;
  std::string_view title;
  std::string_view preference_key;
  bool tells_of_cluster;
};

constexpr std::array<PlainRule, 8> kPlainRules = {{
    {"vm.created", "vm_event", "VM 创建成功", "vm_created", true},
    {"vm.provision-failed", "vm_event", "VM 预配失败", "provision_failed", true},
    {"vm.terminated", "vm_event", "VM 已销毁", "", true},
    {"node.offline", "vm_event", "节点离线", "", true},
    {"budget.alert", "system", "预算告警", "budget_alert", true},
    {"credential.expiring", "system", "凭证即将到期", "credential_expiry", false},
    {"resource.expiring", "system", "资源即将到期", "resource_expiring", false},
    {"session.anomaly", "system", "会话异常", "session_anomaly", false},
}};

std::string subject_of(const nlohmann::json& data) {
  return text_of(data, {"vmId", "nodeId", "taskId", "id", "name"});
}

}  // namespace

bool reads_cluster(const std::vector<std::string>& scopes) {
  return std::ranges::any_of(scopes, [](const std::string& scope) {
    return scope == "buyer:cluster:read" || scope == "platform:admin";
  });
}

nlohmann::json Notification::to_json() const {
  return {{"id", id},     {"type", type},   {"title", title},
          {"body", body}, {"isRead", read}, {"createdAt", iso8601_utc(created_at_ms)}};
}

NotificationCenter::NotificationCenter(UsersOfOrg users_of_org, ReadsCluster reads_cluster,
                                       const NotificationPreferences& preferences, Clock clock)
    : users_of_org_(std::move(users_of_org)),
      reads_cluster_(std::move(reads_cluster)),
      preferences_(preferences),
      clock_(std::move(clock)) {}

void NotificationCenter::attach(EventHub& hub) {
  // The handler holds this, so the center must stay alive and in place while the subscription
  // lasts.
  subscription_ = hub.subscribe([this](const ClusterEvent& event) { on_event(event); });
}

// Counts an event under the key and says whether to report now. The first event returns 1; three
// more within kCoalesceMs return nothing; the next one after that returns 4, itself included.
// There is no timer, so held-back events wait for that next one.
std::optional<int> NotificationCenter::take_burst(const std::string& key) {
  std::lock_guard lock(mutex_);
  Burst& burst = bursts_[key];
  ++burst.pending;
  std::int64_t now = clock_();
  // Zero means nothing was emitted yet, so a first event is never held back.
  if (burst.last_emitted_ms != 0 && now - burst.last_emitted_ms < kCoalesceMs) {
    return std::nullopt;
  }
  int count = burst.pending;
  burst.pending = 0;
  burst.last_emitted_ms = now;
  return count;
}

// Not a pure function: for task events it advances the burst counters, so call it once per event.
std::optional<NotificationDraft> NotificationCenter::draft_for(const ClusterEvent& event) {
  const nlohmann::json& data = event.data;
  std::string subject = subject_of(data);
  std::string message = text_of(data, {"message", "summary"});

  if (event.type == "task.completed") {
    auto count = take_burst(event.org_id + "|completed");
    if (!count) {
      return std::nullopt;
    }
    std::string body = *count == 1
                           ? "任务 " + subject + " 已完成"
                           : "最近完成 " + std::to_string(*count) + " 个任务,最新为 " + subject;
    return NotificationDraft{"task_completed", "任务完成", body, ""};
  }
  if (event.type == "task.failed") {
    bool risk = mentions_account_risk(data);
    // Risk failures are counted apart, so a run of ordinary failures can't hold back the first
    // risk alert.
    auto count = take_burst(event.org_id + (risk ? "|risk" : "|failed"));
    if (!count) {
      return std::nullopt;
    }
    // Here the reason comes before the category, the reverse of the risk check: with category
    // "risk" and failureReason "login blocked", the category classifies and the reason is shown.
    std::string cause =
        text_of(data, {"failureReason", "reason", "error", "category", "failureCategory"});
    std::string body = *count == 1
                           ? "任务 " + subject + " 失败"
                           : "最近 " + std::to_string(*count) + " 个任务失败,最新为 " + subject;
    if (!cause.empty()) {
      body += ":" + cause;
    }
    return risk ? NotificationDraft{"risk_alert", "账号风险告警", body, ""}
                : NotificationDraft{"system", "任务失败", body, ""};
  }
  // Exact rules come before the "vm." prefix below, or "vm.created" would get the general title
  // and lose its preference key.
  for (const auto& rule : kPlainRules) {
    if (event.type == rule.event) {
      std::string body = !message.empty()
                             ? message
                             : std::string(rule.title) + (subject.empty() ? "" : ":" + subject);
      return NotificationDraft{std::string(rule.type), std::string(rule.title), body,
                               std::string(rule.preference_key), rule.tells_of_cluster};
    }
  }
  if (event.type.starts_with("vm.")) {
    std::string body =
        !message.empty() ? message : event.type + (subject.empty() ? "" : ":" + subject);
    return NotificationDraft{"vm_event", "VM 事件", body, ""};
  }
  return std::nullopt;
}

void NotificationCenter::on_event(const ClusterEvent& event) {
  if (auto draft = draft_for(event)) {
    notify_org(event.org_id, *draft);
  }
}

void NotificationCenter::notify_org(const std::string& org_id, const NotificationDraft& draft) {
  // Read once, so all recipients of an event get the same time.
  std::int64_t now = clock_();
  for (const auto& user_id : users_of_org_(org_id)) {
    if (draft.tells_of_cluster && !reads_cluster_(user_id)) {
      continue;
    }
    if (draft.preference_key.empty() || preferences_.wants(user_id, draft.preference_key)) {
      notify_user(user_id, draft, now);
    }
  }
}

void NotificationCenter::notify_user(const std::string& user_id, const NotificationDraft& draft,
                                     std::int64_t created_at_ms, bool read) {
  std::lock_guard lock(mutex_);
  auto& list = by_user_[user_id];
  Notification notification{"ntf-" + std::to_string(next_id_++),
                            draft.type,
                            draft.title,
                            draft.body,
                            read,
                            created_at_ms};
  // Keep newest first even when older happenings are filed late.
  auto at = std::ranges::find_if(
      list, [&](const Notification& n) { return n.created_at_ms <= created_at_ms; });
  list.insert(at, std::move(notification));
  // Each call adds one entry, so removing one is enough to restore the limit.
  if (list.size() <= kKeepPerUser) {
    return;
  }
  // Anyone can cause session anomalies by guessing passwords: such a notice pushes out only
  // what has been read or an older notice of its own kind, never an unread alert of another.
  if (draft.preference_key == "session_anomaly") {
    // Searches from the oldest end. The notice just inserted matches its own type and title, so
    // the search always finds something to erase.
    auto oldest = std::find_if(list.rbegin(), list.rend(), [&](const Notification& n) {
      return n.read || (n.type == draft.type && n.title == draft.title);
    });
    // base() points one past the element the reverse iterator stands for, hence the step back.
    list.erase(std::prev(oldest.base()));
    return;
  }
  // Drops the oldest entry, which is the new one itself if it was filed with the earliest time.
  list.pop_back();
}

nlohmann::json NotificationCenter::list(const std::string& user_id,
                                        const NotificationQuery& query) const {
  std::lock_guard lock(mutex_);
  nlohmann::json data = nlohmann::json::array();
  std::size_t total = 0;
  std::size_t unread = 0;
  auto it = by_user_.find(user_id);
  if (it != by_user_.end()) {
    for (const auto& n : it->second) {
      // Counted before the filters, so unreadCount covers the user's whole list whatever the query
      // asks for.
      unread += n.read ? 0 : 1;
      if ((!query.type.empty() && n.type != query.type) || (query.unread_only && n.read)) {
        continue;
      }
      // total doubles as the position among matches. With 5 matches, offset 1 and limit 2, the
      // second and third are returned and total still reaches 5.
      if (total >= query.offset && data.size() < query.limit) {
        data.push_back(n.to_json());
      }
      ++total;
    }
  }
  return {{"data", data},
          {"total", total},
          {"limit", query.limit},
          {"offset", query.offset},
          {"unreadCount", unread}};
}

std::size_t NotificationCenter::unread_count(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  // find() rather than [], which would insert a list and isn't allowed in a const method.
  auto it = by_user_.find(user_id);
  if (it == by_user_.end()) {
    return 0;
  }
  return static_cast<std::size_t>(
      std::ranges::count_if(it->second, [](const Notification& n) { return !n.read; }));
}

// Looks only in the user's own list, so another user's id gives false. A notification already read
// still gives true.
bool NotificationCenter::mark_read(const std::string& user_id, const std::string& id) {
  std::lock_guard lock(mutex_);
  auto& list = by_user_[user_id];
  auto it = std::ranges::find_if(list, [&](const Notification& n) { return n.id == id; });
  if (it == list.end()) {
    return false;
  }
  it->read = true;
  return true;
}

std::size_t NotificationCenter::mark_all_read(const std::string& user_id) {
  std::lock_guard lock(mutex_);
  std::size_t changed = 0;
  for (auto& n : by_user_[user_id]) {
    // Counts before the flag is set, so the result is how many were unread and a repeated call
    // returns 0.
    changed += n.read ? 0 : 1;
    n.read = true;
  }
  return changed;
}

bool NotificationCenter::remove(const std::string& user_id, const std::string& id) {
  std::lock_guard lock(mutex_);
  auto& list = by_user_[user_id];
  // erase_if returns the number removed, so an unknown id gives false and changes nothing.
  return std::erase_if(list, [&](const Notification& n) { return n.id == id; }) > 0;
}

}  // namespace tarvel::sim
