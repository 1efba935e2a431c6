#include "logic/system_browser.hpp"

#include "logic/external_url.hpp"

#include <gio/gio.h>

namespace tarvel::shell {

std::expected<void, std::string> open_in_system_browser(std::string_view url) {
  const auto checked = check_external_url(url);
  if (!checked) {
    return std::unexpected(checked.error());
  }
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(checked->c_str(), nullptr, &error) == FALSE) {
    std::string text = "no program could open the address: ";
    text += error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace tarvel::shell
