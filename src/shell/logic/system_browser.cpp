/*
 * Checks an address, then launches the desktop's default handler in an environment stripped of
 * this program's own painting variables. Only the launch context changes; the process environment
 * stays as it is.
 */
#include "logic/system_browser.hpp"

#include "logic/compositing_choice.hpp"
#include "logic/external_url.hpp"

#include <gio/gio.h>

#include <string>

namespace tarvel::shell {
namespace {

// The browser gets the user's environment, not what this program set for its own painting.
GAppLaunchContext* browser_launch_context() {
  GAppLaunchContext* context = g_app_launch_context_new();
  for (const auto& [name, value] :
       software_painting_variables(CompositingMode::never, RenderingFacts{})) {
    const std::string key(name);
    // A variable is dropped only when its current value equals the one this program would set, so
    // a different value chosen by the user still reaches the browser. g_strcmp0 also copes with
    // the null of an unset variable.
    if (g_strcmp0(g_getenv(key.c_str()), std::string(value).c_str()) == 0) {
      g_app_launch_context_unsetenv(context, key.c_str());
    }
  }
  return context;
}

}  // namespace

std::expected<void, std::string> open_in_system_browser(std::string_view url) {
  const auto checked = check_external_url(url);
  if (!checked) {
    return std::unexpected(checked.error());
  }
  GError* error = nullptr;
  GAppLaunchContext* context = browser_launch_context();
  const gboolean launched = g_app_info_launch_default_for_uri(checked->c_str(), context, &error);
  g_object_unref(context);
  if (launched == FALSE) {
    std::string text = "no program could open the address: ";
    text += error != nullptr ? error->message : "unknown error";
    // The message is already copied into text, so the error can be freed before returning.
    g_clear_error(&error);
    return std::unexpected(text);
  }
  return {};
}

}  // namespace tarvel::shell
