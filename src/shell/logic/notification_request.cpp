/*
 * Turns the command's JSON text into a NotificationRequest or a refusal. The four strings are
 * fetched and type-checked first, then id, title, body and path are checked in that order, so the
 * text names the first argument that failed. Other keys in the object are ignored.
 */
#include "logic/notification_request.hpp"

#include "core/deeplink/in_app_path.hpp"
#include "core/json/strict_json.hpp"
#include "core/url/percent_encoding.hpp"

#include <algorithm>

namespace tarvel::shell {
namespace {

std::string refusal(std::string_view key, std::string_view why) {
  return "invalid args `" + std::string(key) + "` for command `" +
         std::string(show_notification_command) + "`: " + std::string(why);
}

// Measures the decoded text, since size() on the raw UTF-8 would count "条" as 3.
std::size_t character_count(std::string_view text) {
  return url::decode_utf8(text).size();
}

bool is_id_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
}

}  // namespace

std::expected<NotificationRequest, std::string> read_notification_request(
    std::string_view args_json) {
  const auto args = json::parse_strict(args_json);
  if (!args || !args->is_object()) {
    return std::unexpected(refusal("args", "expected a JSON object"));
  }
  NotificationRequest request;
  // Pairs each JSON key with the field it fills, so an absent key and a non-string value end in
  // the same refusal.
  for (const auto& [key, target] :
       {std::pair{"id", &request.id}, std::pair{"title", &request.title},
        std::pair{"body", &request.body}, std::pair{"path", &request.path}}) {
    const auto found = args->find(key);
    if (found == args->end() || !found->is_string()) {
      return std::unexpected(refusal(key, "expected a string"));
    }
    *target = found->get<std::string>();
  }
  // is_id_character passes ASCII only, so bytes and characters are the same count here and size()
  // is enough.
  if (request.id.empty() || request.id.size() > kMaxNotificationIdLength ||
      !std::all_of(request.id.begin(), request.id.end(), is_id_character)) {
    return std::unexpected(refusal("id", "expected 1 to 64 of a-z, 0-9 and -"));
  }
  const auto title_length = character_count(request.title);
  if (title_length == 0 || title_length > kMaxNotificationTitleLength) {
    return std::unexpected(refusal("title", "expected 1 to 120 characters"));
  }
  // Unlike the title, the body may be empty; send_desktop_notification then sets none.
  if (character_count(request.body) > kMaxNotificationBodyLength) {
    return std::unexpected(refusal("body", "expected at most 500 characters"));
  }
  if (!deeplink::is_in_app_path(request.path)) {
    return std::unexpected(refusal("path", "expected a path of the console"));
  }
  return request;
}

}  // namespace tarvel::shell
