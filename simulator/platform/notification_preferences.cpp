/*
 * Keeps every user's notification switches in memory behind one mutex. An update is checked in
 * full before it is merged, so the stored objects hold nothing but booleans, which the lookup in
 * wants relies on. A user without an entry gets an empty object and counts as wanting everything.
 */
#include "simulator/platform/notification_preferences.hpp"

namespace tarvel::sim {

namespace {
constexpr std::size_t kMaxKeys = 200;
constexpr std::size_t kMaxKeyLength = 100;
}  // namespace

nlohmann::json NotificationPreferences::get(const std::string& user_id) const {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  return it == by_user_.end() ? nlohmann::json::object() : it->second;
}

ServiceResult<nlohmann::json> NotificationPreferences::update(const std::string& user_id,
                                                              const nlohmann::json& patch) {
  if (!patch.is_object()) {
    return std::unexpected(bad_request("通知偏好必须是 JSON 对象"));
  }
  for (const auto& [key, value] : patch.items()) {
    if (key.empty() || key.size() > kMaxKeyLength) {
      return std::unexpected(bad_request("通知偏好的键无效"));
    }
    if (!value.is_boolean()) {
      return std::unexpected(bad_request("通知偏好 " + key + " 必须是 true 或 false"));
    }
  }
  std::lock_guard lock(mutex_);
  nlohmann::json next = by_user_.contains(user_id) ? by_user_[user_id] : nlohmann::json::object();
  next.update(patch);
  // Counted after the merge: a user with 200 keys can still flip one of them, but a 201st is
  // refused. Since next is a copy, a refusal leaves the stored object as it was.
  if (next.size() > kMaxKeys) {
    return std::unexpected(bad_request("通知偏好的键过多"));
  }
  by_user_[user_id] = next;
  return next;
}

bool NotificationPreferences::wants(const std::string& user_id, std::string_view key) const {
  std::lock_guard lock(mutex_);
  auto it = by_user_.find(user_id);
  if (it == by_user_.end()) {
    return true;
  }
  auto value = it->second.find(std::string(key));
  // get<bool> throws on any other type, so update must go on refusing values that are not
  // booleans.
  return value == it->second.end() || value->get<bool>();
}

}  // namespace tarvel::sim
