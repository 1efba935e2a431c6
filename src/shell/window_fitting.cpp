/*
 * Fits a GTK window to the work area of its monitor and repeats the fit when the monitor or scale
 * changes. fit_window measures the window, has compute_window_fit plan size and position in
 * physical pixels, and hands the plan back to GTK in logical ones. The signal handlers decide when
 * to call it, comparing the current MonitorKey with the last one kept in a FitHandlerState that
 * belongs to the window.
 */
#include "window_fitting.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <mutex>

namespace tarvel::shell {
namespace {

// Before the window is realized it has no GdkWindow, so the primary monitor stands in. The result
// is null when the display names no primary monitor either.
GdkMonitor* current_or_primary_monitor(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  GdkMonitor* current =
      gdk_window != nullptr ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  return current != nullptr ? current : primary;
}

// A logical work area of 1920x1040 at scale 2 becomes 3840x2080. Negative sizes are clamped to 0
// before the cast, which would otherwise wrap them to huge unsigned values.
MonitorKey key_of(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  // GTK works in logical pixels; the fit is computed in physical ones.
  return MonitorKey{
      .area = {.x = area.x * scale,
               .y = area.y * scale,
               .width = static_cast<std::uint32_t>(std::max(0, area.width * scale)),
               .height = static_cast<std::uint32_t>(std::max(0, area.height * scale))},
      .scale_factor = static_cast<double>(scale)};
}

int to_logical(std::int64_t physical, double scale) {
  return static_cast<int>(std::llround(static_cast<double>(physical) / scale));
}

// Shared by on_configure and on_scale_changed; last_monitor is read and written under the mutex.
struct FitHandlerState {
  std::mutex mutex;
  std::optional<MonitorKey> last_monitor;
};

void refit(GtkWindow* window) {
  if (auto fitted = fit_window(window); !fitted) {
    std::cerr << "[window-fit] " << fitted.error() << '\n';
  }
}

// Configure events also arrive for plain moves and resizes, including those a refit causes.
// Storing the new key before refitting means such follow-up events find it unchanged and do not
// start another refit.
gboolean on_configure(GtkWidget* widget, GdkEvent* /*event*/, gpointer data) {
  auto* state = static_cast<FitHandlerState*>(data);
  auto* window = GTK_WINDOW(widget);
  const auto key = monitor_key_of(window);
  bool changed = false;
  {
    const std::scoped_lock lock(state->mutex);
    changed =
        key.has_value() && (!state->last_monitor.has_value() || !(*state->last_monitor == *key));
    // Stored even when empty: after a spell with no known monitor, the next known one counts as a
    // change.
    state->last_monitor = key;
  }
  // Runs after the lock is released, so a handler entered again during the refit cannot block on
  // the mutex.
  if (changed) {
    refit(window);
  }
  // FALSE lets the event go on to GTK's other handlers.
  return FALSE;
}

// `data` holds the handler's own id; disconnecting frees it.
gboolean on_first_map(GtkWidget* widget, GdkEvent* /*event*/, gpointer data) {
  // The id is passed by value, so it has been read before the disconnect frees its storage.
  g_signal_handler_disconnect(widget, *static_cast<gulong*>(data));
  refit(GTK_WINDOW(widget));
  return FALSE;
}

// Refits without comparing keys, but records the key first so that a configure event following the
// scale change does not repeat the work.
void on_scale_changed(GObject* object, GParamSpec* /*property*/, gpointer data) {
  auto* state = static_cast<FitHandlerState*>(data);
  auto* window = GTK_WINDOW(object);
  const auto key = monitor_key_of(window);
  {
    const std::scoped_lock lock(state->mutex);
    state->last_monitor = key;
  }
  refit(window);
}

}  // namespace

std::optional<MonitorKey> monitor_key_of(GtkWindow* window) {
  GdkMonitor* monitor = current_or_primary_monitor(window);
  if (monitor == nullptr) {
    return std::nullopt;
  }
  return key_of(monitor);
}

std::expected<void, std::string> fit_window(GtkWindow* window) {
  if (gtk_window_is_maximized(window) != FALSE) {
    return {};
  }
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  if (gdk_window != nullptr &&
      (gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_FULLSCREEN) != 0) {
    return {};
  }
  // Checked before the missing surface: with no monitor the call succeeds without doing anything,
  // while a known monitor and no surface is an error.
  const auto key = monitor_key_of(window);
  if (!key) {
    return {};
  }
  if (gdk_window == nullptr) {
    return std::unexpected("the window has no native surface yet");
  }
  const double scale = key->scale_factor;
  int inner_width = 0;
  int inner_height = 0;
  gtk_window_get_size(window, &inner_width, &inner_height);
  GdkRectangle frame{};
  // The extents include the window manager's frame once there is one, and are in logical pixels
  // like the inner size, so both go through the same conversion.
  gdk_window_get_frame_extents(gdk_window, &frame);
  const auto physical = [scale](int logical) {
    return static_cast<std::uint32_t>(std::max(0, static_cast<int>(std::llround(logical * scale))));
  };
  const auto w = physical(inner_width);
  const auto h = physical(inner_height);
  const auto plan = window_fit::compute_window_fit(
      key->area, scale, w, h, window_fit::outer_extent(physical(frame.width), w),
      window_fit::outer_extent(physical(frame.height), h));

  GdkGeometry geometry{};
  geometry.min_width = to_logical(plan.min_width, scale);
  geometry.min_height = to_logical(plan.min_height, scale);
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  // Compared in physical pixels, before rounding back, so a window that already fits gets no
  // resize request. GTK needs sizes above zero, hence the lower bound of 1.
  if (plan.width != w || plan.height != h) {
    gtk_window_resize(window, std::max(1, to_logical(plan.width, scale)),
                      std::max(1, to_logical(plan.height, scale)));
  }
  gtk_window_move(window, to_logical(plan.x, scale), to_logical(plan.y, scale));
  return {};
}

void refit_when_first_shown(GtkWindow* window) {
  // The id is known only after connecting, yet the handler needs it, so it lives on the heap. The
  // closure's destroy callback deletes it, whether the handler disconnects itself or the window
  // goes away first.
  auto* handler_id = new gulong(0);
  *handler_id = g_signal_connect_data(
      window, "map-event", G_CALLBACK(on_first_map), handler_id,
      [](gpointer data, GClosure* /*closure*/) { delete static_cast<gulong*>(data); },
      G_CONNECT_DEFAULT);
}

// Pass the monitor the window was already fitted to, and the first configure event there changes
// nothing; pass nullopt, and the first event with a known monitor refits.
void install_window_fit_handler(GtkWindow* window, std::optional<MonitorKey> last_monitor) {
  auto* state = new FitHandlerState{};
  state->last_monitor = last_monitor;
  // The window owns the state and deletes it with its object data; the two handlers below only
  // borrow the pointer.
  g_object_set_data_full(G_OBJECT(window), "tarvel-window-fit", state,
                         [](gpointer data) { delete static_cast<FitHandlerState*>(data); });
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), state);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(on_scale_changed), state);
}

}  // namespace tarvel::shell
