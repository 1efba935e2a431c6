#pragma once
// Per-user notification switches: a flat object of event key → boolean. Keys this
// server does not know are kept as they were sent.

#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

class NotificationPreferences {
 public:
  nlohmann::json get(const std::string& user_id) const;
  // Lays the boolean keys of `patch` over the stored object; answers the whole object.
  ServiceResult<nlohmann::json> update(const std::string& user_id, const nlohmann::json& patch);
  // False only when the user switched `key` off.
  bool wants(const std::string& user_id, std::string_view key) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, nlohmann::json> by_user_;
};

}  // namespace tarvel::sim
