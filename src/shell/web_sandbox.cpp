/*
 * Finds out whether WebKit's web process sandbox can work on this machine and switches it on if
 * so. probe_web_sandbox goes from the cheapest check to the dearest: an environment variable, the
 * two helper programs, then a trial run of bubblewrap. The first failure ends the probe and
 * becomes the reason in the returned choice. apply_web_sandbox takes that choice and changes the
 * context only when it is enabled.
 */
#include "web_sandbox.hpp"

#include <glib.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::shell {
namespace {

// WebKit runs these by fixed paths, not through PATH.
constexpr const char* kBubblewrap = "/usr/bin/bwrap";
constexpr const char* kDbusProxy = "/usr/bin/xdg-dbus-proxy";

// Cuts a program's error output down to one line for the reason text. Without a newline, find
// gives npos and substr keeps the whole text; null or empty text becomes "no message".
std::string first_line(const char* text) {
  std::string_view view = text == nullptr ? "" : text;
  view = view.substr(0, view.find('\n'));
  return std::string(view.empty() ? "no message" : view);
}

// The namespaces WebKit's web process sandbox unshares, with its own /proc: what a container
// without user namespaces refuses.
std::optional<std::string> sandbox_refusal() {
  // The command run inside is "true", which does nothing, so a non-zero exit status points at the
  // sandbox set-up and not at the payload.
  const char* argv[] = {kBubblewrap,
                        "--ro-bind",
                        "/",
                        "/",
                        "--dev",
                        "/dev",
                        "--proc",
                        "/proc",
                        "--unshare-pid",
                        "--unshare-net",
                        "--unshare-ipc",
                        "--unshare-uts",
                        "--die-with-parent",
                        "true",
                        nullptr};
  gchar* err = nullptr;
  gint status = 0;
  GError* error = nullptr;
  // No search flag is given, so argv[0] is taken as a path. Standard output is discarded and
  // standard error captured, since bubblewrap explains a refusal there.
  const gboolean ran = g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr,
                                    static_cast<GSpawnFlags>(G_SPAWN_STDOUT_TO_DEV_NULL), nullptr,
                                    nullptr, nullptr, &err, &status, &error);
  std::optional<std::string> refusal;
  // Two different failures: here the program did not start and GError has the reason; in the next
  // branch it ran and ended badly, so its own error output has it.
  if (ran == FALSE) {
    refusal = std::string("cannot run ") + kBubblewrap + ": " + error->message;
    g_error_free(error);
  } else if (!g_spawn_check_wait_status(status, nullptr)) {
    refusal = kBubblewrap + std::string(" cannot set up a sandbox here: ") + first_line(err);
  }
  g_free(err);
  return refusal;
}

}  // namespace

WebSandboxChoice probe_web_sandbox() {
  if (g_getenv("WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS") != nullptr) {
    return {false, "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set"};
  }
  // Checked before the trial run, which starts bubblewrap but never the D-Bus proxy; a missing
  // proxy would otherwise go unnoticed.
  for (const char* tool : {kBubblewrap, kDbusProxy}) {
    if (::access(tool, X_OK) != 0) {
      return {false,
              std::string(tool) + " is missing (Debian packages bubblewrap, xdg-dbus-proxy)"};
    }
  }
  if (auto refusal = sandbox_refusal()) {
    return {false, *refusal};
  }
  return {true, {}};
}

void apply_web_sandbox(WebKitWebContext* context, const WebSandboxChoice& choice,
                       const std::filesystem::path& page_module_directory) {
  if (!choice.enabled) {
    return;
  }
  webkit_web_context_set_sandbox_enabled(context, TRUE);
  // TRUE makes the path read-only inside the sandbox.
  webkit_web_context_add_path_to_sandbox(context, page_module_directory.c_str(), TRUE);
}

}  // namespace tarvel::shell
