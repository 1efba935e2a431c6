#pragma once

#include "core/window_fit/window_fit.hpp"

#include <gtk/gtk.h>

#include <expected>
#include <optional>
#include <string>

// Keeps a window inside the work area of its monitor: fitted and centred at start-up, and again
// whenever it lands on another monitor or the display scale changes.
namespace tarvel::shell {

// A monitor's work area (in physical pixels) and scale factor.
using window_fit::MonitorKey;

// Leaves maximised and full-screen windows alone; with no monitor known, changes nothing.
std::expected<void, std::string> fit_window(GtkWindow* window);

std::optional<MonitorKey> monitor_key_of(GtkWindow* window);

// Fits the window once more when it is first shown: only then has the window manager framed
// it, so a fit before that cannot count the title bar. A failure is logged like any refit.
void refit_when_first_shown(GtkWindow* window);

// Refits on moves to another monitor and on scale changes; a failing refit writes one
// "[window-fit]" line to standard error. Lives as long as the window.
void install_window_fit_handler(GtkWindow* window, std::optional<MonitorKey> last_monitor);

}  // namespace tarvel::shell
