#pragma once

#include "logic/notification_request.hpp"

#include <expected>
#include <string>
#include <string_view>

// System notifications go out through the running application (GNotification), which picks the
// desktop's notification service. A click activates the application's "open-path" action with
// the notification's page, so it opens the way an open link does.
namespace tarvel::shell {

inline constexpr std::string_view open_path_action = "open-path";

// Sends the notification through the process's default application; fails only when there is
// none (the program is not running as an application).
std::expected<void, std::string> send_desktop_notification(const NotificationRequest& request);

}  // namespace tarvel::shell
