#pragma once
// The platform and personal-settings endpoints: notifications, notification
// preferences and the browser-binaries manifest.

#include "simulator/http/api.hpp"
#include "simulator/platform/browser_binaries.hpp"
#include "simulator/platform/notification_center.hpp"
#include "simulator/platform/notification_preferences.hpp"

namespace tarvel::sim {

void register_notification_routes(ApiRouter& router, NotificationCenter& center,
                                  NotificationPreferences& preferences);
void register_browser_binary_routes(ApiRouter& router, BrowserBinaries& binaries);

}  // namespace tarvel::sim
