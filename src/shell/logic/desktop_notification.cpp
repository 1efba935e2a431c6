/*
 * Builds a GNotification from a request and sends it through the process's default application,
 * keeping no state of its own.
 */
#include "logic/desktop_notification.hpp"

#include <gio/gio.h>

namespace tarvel::shell {

std::expected<void, std::string> send_desktop_notification(const NotificationRequest& request) {
  GApplication* app = g_application_get_default();
  if (app == nullptr) {
    return std::unexpected("no running application to send the notification through");
  }
  GNotification* notification = g_notification_new(request.title.c_str());
  if (!request.body.empty()) {
    g_notification_set_body(notification, request.body.c_str());
  }
  const std::string action = "app." + std::string(open_path_action);
  // The target is a floating variant that the notification takes over, so it needs no unref here.
  // The "app." prefix addresses the application's own action group.
  g_notification_set_default_action_and_target_value(notification, action.c_str(),
                                                     g_variant_new_string(request.path.c_str()));
  g_application_send_notification(app, request.id.c_str(), notification);
  g_object_unref(notification);
  return {};
}

}  // namespace tarvel::shell
