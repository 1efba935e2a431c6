/*
 * Gathers what the machine and the environment say about GPU rendering, lets choose_compositing
 * turn that into a mode, and carries the mode out in two stages. decide_compositing edits the
 * process environment, which child processes copy when they start, so it has to run before them.
 * apply_compositing later puts the same choice on a WebKitSettings object.
 */
#include "rendering_policy.hpp"

#include <glib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::shell {
namespace {

constexpr const char* disable_variable = "WEBKIT_DISABLE_COMPOSITING_MODE";

bool has_usable_render_node() {
  std::error_code ec;
  // With the error_code overload a missing /dev/dri gives an empty range instead of an exception,
  // so the answer is then false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
    const auto name = entry.path().filename().string();
    if (name.starts_with("renderD") && access(entry.path().c_str(), R_OK | W_OK) == 0) {
      return true;
    }
  }
  return false;
}

bool software_gl_forced() {
  const char* always_software = g_getenv("LIBGL_ALWAYS_SOFTWARE");
  // LIBGL_ALWAYS_SOFTWARE=1 answers true at once; with "0" or "false" the decision falls through
  // to GALLIUM_DRIVER.
  if (always_software != nullptr && std::string_view(always_software) != "0" &&
      std::string_view(always_software) != "false") {
    return true;
  }
  const char* gallium = g_getenv("GALLIUM_DRIVER");
  return gallium != nullptr && is_software_gallium_driver(gallium);
}

}  // namespace

CompositingChoice decide_compositing(CompositingRequest request) {
  const char* variable = g_getenv(disable_variable);
  const RenderingFacts facts{.render_node = has_usable_render_node(),
                             .software_forced = software_gl_forced()};
  // An unset variable is passed as nullopt, which keeps it distinct from one set to some value.
  const auto choice = choose_compositing(
      request, variable != nullptr ? std::optional<std::string_view>(variable) : std::nullopt,
      facts);
  if (choice.mode == CompositingMode::always) {
    // WebKit would still obey its variable, in this process and in the web process it starts.
    g_unsetenv(disable_variable);
  }
  // The web process inherits these too; a value the user set stays.
  for (const auto& [name, value] : software_painting_variables(choice.mode, facts)) {
    g_setenv(std::string(name).c_str(), std::string(value).c_str(), FALSE);
  }
  return choice;
}

void apply_compositing(WebKitSettings* settings, const CompositingChoice& choice) {
  switch (choice.mode) {
    // Leaves the settings object untouched, so WebKit's own policy stays in force.
    case CompositingMode::webkit_default:
      return;
    case CompositingMode::always:
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
      return;
    case CompositingMode::never:
      webkit_settings_set_hardware_acceleration_policy(settings,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
      return;
  }
}

}  // namespace tarvel::shell
