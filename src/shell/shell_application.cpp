#include "shell_application.hpp"

#include "automation.hpp"
#include "bridge.hpp"
#include "core/deeplink/in_app_path.hpp"
#include "core/session/session_watcher.hpp"
#include "deep_link_intake.hpp"
#include "event_broadcaster.hpp"
#include "logic/app_identity.hpp"
#include "logic/command_dispatch.hpp"
#include "logic/desktop_notification.hpp"
#include "logic/program_options.hpp"
#include "main_window.hpp"
#include "platform/process_info.hpp"
#include "rendering_policy.hpp"
#include "startup_log.hpp"
#include "web_profile.hpp"
#include "web_sandbox.hpp"

#include <gtk/gtk.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvel::shell {
namespace {

// Everything the running program holds; lives for the whole process.
struct Shell {
  GtkApplication* app = nullptr;
  bool automation = false;
  CompositingChoice compositing;
  StartupLog log;
  std::shared_ptr<commands::AppState> state = std::make_shared<commands::AppState>();
  EventBroadcaster events;
  std::shared_ptr<const CommandHandlers> handlers = make_command_handlers(state);
  deeplink::DeepLinkIntake intake;
  std::unique_ptr<session::SessionWatcher> watcher;
  WebKitWebContext* context = nullptr;
  bool started = false;
  std::optional<std::string> fatal_error;
};

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int argc = 0;
  gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
  std::vector<std::string> result(argv, argv + argc);
  g_strfreev(argv);
  return result;
}

int fail_to_run(std::string_view reason) {
  std::cerr << "error: running the application \"" << program_name << "\" failed: " << reason
            << '\n';
  return 1;
}

// Runs once, for the launch that made this process the running instance.
// The directory of the page module that carries the bridge into the console's pages.
std::expected<std::filesystem::path, std::string> find_page_module() {
  const auto program = platform::executable_path();
  if (!program) {
    return std::unexpected("cannot tell where the program is installed");
  }
  const auto directory = page_module_directory(*program);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(page_module_file(directory), ec)) {
    return std::unexpected("the page module is missing: " + page_module_file(directory).string());
  }
  return directory;
}

std::expected<void, std::string> set_up(Shell& shell, const std::vector<std::string>& launch_argv) {
  const auto page_module = find_page_module();
  if (!page_module) {
    return std::unexpected(page_module.error());
  }
  shell.context = create_web_context();
  load_page_module(shell.context, *page_module);
  const auto sandbox = probe_web_sandbox();
  apply_web_sandbox(shell.context, sandbox, *page_module);
  if (sandbox.enabled) {
    shell.log.note("web sandbox: on");
  } else {
    // Said once, whatever the log: the pages then run with the user's full rights.
    std::cerr << program_name << ": the web content runs without a sandbox: " << sandbox.reason
              << '\n';
    shell.log.note("web sandbox: off (" + sandbox.reason + ")");
  }
  shell.log.note("web context ready");
  const auto main = create_main_window(
      shell.app, shell.context,
      {.automation = shell.automation, .compositing = shell.compositing, .log = &shell.log});
  shell.log.note("main window created, load requested");
  connect_bridge(main.view, shell.handlers);
  shell.events.add_view(main.view);
  if (shell.automation) {
    allow_automation(shell.context, main.view);
  }

  if (auto shown = fit_and_show_main_window(main.window); !shown) {
    return shown;
  }
  shell.log.note("main window shown");
  // Runs until the process ends; its events reach every window on the GUI thread.
  shell.watcher = std::make_unique<session::SessionWatcher>(session::SessionWatcherOptions{
      .runtime_dir = shell.state->session_store.runtime_dir,
      .interval = session::kSessionPollInterval,
      .sink = [&events = shell.events](std::string_view event, std::string_view payload) {
        events.emit(event, payload);
      }});
  deeplink::handle_first_launch(shell.intake, launch_argv);
  return {};
}

int on_command_line(GApplication* /*app*/, GApplicationCommandLine* command_line, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const auto argv = arguments_of(command_line);
  if (g_application_command_line_get_is_remote(command_line) != FALSE || shell.started) {
    // A later launch: it hands over its arguments and exits without a window.
    deeplink::handle_later_launch(shell.intake, argv);
    return 0;
  }
  shell.started = true;
  shell.log.note("command line received");
  // The program's own options are not deep links; the launch link is looked for in the rest.
  std::vector<std::string> launch_argv{argv.empty() ? std::string(program_name) : argv.front()};
  const auto own = read_program_options(argv);
  launch_argv.insert(launch_argv.end(), own.arguments.begin(), own.arguments.end());
  if (auto ready = set_up(shell, launch_argv); !ready) {
    shell.fatal_error = ready.error();
    g_application_quit(G_APPLICATION(shell.app));
    return 1;
  }
  return 0;
}

// A click on one of the program's notifications: its page opens like an open link's, announced
// to the console and the window brought to the front.
void on_open_path_action(GSimpleAction* /*action*/, GVariant* parameter, gpointer data) {
  auto& shell = *static_cast<Shell*>(data);
  const char* path = g_variant_get_string(parameter, nullptr);
  deeplink::record_open_path(shell.intake.shell, *shell.state->open_paths,
                             deeplink::in_app_path_or_root(path), true);
}

void add_open_path_action(Shell& shell) {
  GSimpleAction* action =
      g_simple_action_new(std::string(open_path_action).c_str(), G_VARIANT_TYPE_STRING);
  g_signal_connect(action, "activate", G_CALLBACK(on_open_path_action), &shell);
  g_action_map_add_action(G_ACTION_MAP(shell.app), G_ACTION(action));
  g_object_unref(action);
}

// Whether an instance already runs in this session: it then owns the application id on the
// session bus. Asked before GTK is initialised, so a later launch needs no display.
bool instance_is_running() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  GVariant* reply = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
      g_variant_new("(s)", std::string(application_id).c_str()), G_VARIANT_TYPE("(b)"),
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  gboolean owned = FALSE;
  if (reply != nullptr) {
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
  }
  g_clear_error(&error);
  g_object_unref(bus);
  return owned != FALSE;
}

int refuse_local_command_line(GApplication* /*app*/, GApplicationCommandLine* /*command_line*/,
                              gpointer /*data*/) {
  // The running instance ended between the question and the hand-over.
  return fail_to_run("the running instance has just ended; start the program again");
}

// A later launch: forwards its command line (arguments and working directory) to the running
// instance over the session bus and ends with that instance's answer.
int hand_over(int argc, char** argv) {
  GApplication* app =
      g_application_new(std::string(application_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(app, "command-line", G_CALLBACK(refuse_local_command_line), nullptr);
  const int status = g_application_run(app, argc, argv);
  g_object_unref(app);
  return status;
}

}  // namespace

int run_application(int argc, char** argv) {
  const auto started = std::chrono::steady_clock::now();
  const auto options = read_program_options(std::vector<std::string>(argv, argv + argc));
  if (options.help) {
    std::cout << help_text();
    return 0;
  }
  if (options.version) {
    std::cout << version_text();
    return 0;
  }
  if (options.error) {
    return fail_to_run(*options.error);
  }
  if (options.automation && !automation_built_in()) {
    return fail_to_run("--automation is not available in this build");
  }

  if (instance_is_running()) {
    return hand_over(argc, argv);
  }
  Shell shell;
  // Before GTK opens the display: the choice sets variables GTK reads then.
  shell.compositing = decide_compositing(options.compositing);
  if (gtk_init_check(&argc, &argv) == FALSE) {
    return fail_to_run("cannot open the display (set DISPLAY or WAYLAND_DISPLAY)");
  }
  shell.automation = options.automation;
  shell.log =
      StartupLog(started, options.debug_log || g_strcmp0(g_getenv("TARVEL_DEBUG_LOG"), "1") == 0);
  shell.log.note("display open");
  shell.log.note("compositing: " + std::string(compositing_mode_name(shell.compositing.mode)) +
                 " (" + std::string(shell.compositing.reason) + ")");
  // Single instance keyed by the application id: a later launch forwards its command line
  // (arguments and working directory) over the session bus to the running one.
  shell.app =
      gtk_application_new(std::string(application_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  shell.intake = make_deep_link_intake(*shell.state, shell.events,
                                       [&shell] { reveal_main_window(shell.app); });
  g_signal_connect(shell.app, "command-line", G_CALLBACK(on_command_line), &shell);
  add_open_path_action(shell);

  const int status = g_application_run(G_APPLICATION(shell.app), argc, argv);
  g_object_unref(shell.app);
  if (shell.context != nullptr) {
    g_object_unref(shell.context);
  }
  return shell.fatal_error ? fail_to_run(*shell.fatal_error) : status;
}

}  // namespace tarvel::shell
