#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

// What the console may ask the desktop to show as a system notification, checked before anything
// reaches the desktop: short texts, a plain identifier, and a target that stays inside the console.
namespace tarvel::shell {

inline constexpr std::string_view show_notification_command = "show_desktop_notification";

inline constexpr std::size_t kMaxNotificationIdLength = 64;
inline constexpr std::size_t kMaxNotificationTitleLength = 120;  // characters
inline constexpr std::size_t kMaxNotificationBodyLength = 500;   // characters

struct NotificationRequest {
  // Names the notification for the desktop: a later one with the same id replaces it, which is
  // how a "另有 n 条" count updates in place instead of piling up.
  std::string id;
  std::string title;
  std::string body;
  // The console page that a click on the notification opens.
  std::string path;
};

// Reads {"id", "title", "body", "path"} (all strings) from the command's JSON arguments. The
// id is 1-64 of a-z, 0-9 and "-"; the title 1-120 characters; the body at most 500; the path
// an in-app path. Any other value is refused with a text naming the argument.
std::expected<NotificationRequest, std::string> read_notification_request(
    std::string_view args_json);

}  // namespace tarvel::shell
