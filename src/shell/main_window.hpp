#pragma once

#include "logic/compositing_choice.hpp"
#include "startup_log.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <expected>
#include <string>

// The program's one window, "main": the console's web view in a GTK window.
namespace tarvel::shell {

struct MainWindowParts {
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
};

struct MainWindowOptions {
  // Marks the view as drivable by a WebDriver client.
  bool automation = false;
  CompositingChoice compositing;
  // Outlives the window; notes the page's load and first paint when enabled.
  StartupLog* log = nullptr;
};

// Creates the window hidden, at its initial and declared minimum sizes, with the console's
// entry document loading.
MainWindowParts create_main_window(GtkApplication* app, WebKitWebContext* context,
                                   const MainWindowOptions& options);

// Fits the window to its monitor, keeps it fitted when it changes monitor or scale, shows it.
std::expected<void, std::string> fit_and_show_main_window(GtkWindow* window);

// Shows, unminimises and focuses the window labelled "main", if there is one. Never fails.
void reveal_main_window(GtkApplication* app);

}  // namespace tarvel::shell
