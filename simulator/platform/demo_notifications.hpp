#pragma once
// A few notifications of the recent past for every account, so the notification centre
// of a fresh demo is not empty.

#include "simulator/auth/account_directory.hpp"
#include "simulator/platform/notification_center.hpp"

namespace tarvel::sim {

void seed_demo_notifications(NotificationCenter& center, const AccountDirectory& accounts,
                             std::int64_t now_ms);

}  // namespace tarvel::sim
