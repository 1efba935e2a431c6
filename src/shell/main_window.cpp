/*
 * Builds the console window around a web view, sizes it to its monitor and brings it forward on
 * request. create_main_window tags the window with a label and starts the page while the window is
 * still hidden; fit_and_show_main_window then realises, fits and shows it; reveal_main_window
 * finds it again by that label. The load and draw callbacks are connected only when an enabled log
 * is supplied.
 */
#include "main_window.hpp"

#include "logic/app_identity.hpp"
#include "navigation_guard.hpp"
#include "rendering_policy.hpp"
#include "window_fitting.hpp"

#include <string>

namespace tarvel::shell {
namespace {

constexpr const char* label_key = "tarvel-window-label";

GtkWindow* find_window(GtkApplication* app, std::string_view label) {
  // GTK owns this list, so it is not freed here.
  for (GList* item = gtk_application_get_windows(app); item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    const auto* window_label =
        static_cast<const char*>(g_object_get_data(G_OBJECT(window), label_key));
    // The label is null on a window that was never tagged, and comparing a string_view with a null
    // pointer is undefined.
    if (window_label != nullptr && label == window_label) {
      return window;
    }
  }
  return nullptr;
}

void note_load_step(WebKitWebView* /*view*/, WebKitLoadEvent event, gpointer data) {
  const auto* log = static_cast<const StartupLog*>(data);
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      log->note("page: load started");
      break;
    case WEBKIT_LOAD_REDIRECTED:
      break;
    case WEBKIT_LOAD_COMMITTED:
      log->note("page: committed");
      break;
    case WEBKIT_LOAD_FINISHED:
      log->note("page: loaded");
      break;
  }
}

// The view draws before the page has anything to show, and a few times while the console
// builds its first screen; the first draws once a page is there are noted.
gboolean note_draw(GtkWidget* widget, cairo_t* /*cr*/, gpointer data) {
  constexpr int draws_to_note = 12;
  // The count is kept on the widget itself, packed into a pointer. Before the first note the key
  // is absent, which reads as 0, so the notes run from #1 to #12.
  const int drawn = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), "tarvel-draws"));
  if (drawn < draws_to_note && webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget)) != nullptr) {
    static_cast<const StartupLog*>(data)->note("view drawn #" + std::to_string(drawn + 1));
    g_object_set_data(G_OBJECT(widget), "tarvel-draws", GINT_TO_POINTER(drawn + 1));
  }
  return FALSE;
}

}  // namespace

MainWindowParts create_main_window(GtkApplication* app, WebKitWebContext* context,
                                   const MainWindowOptions& options) {
  MainWindowParts parts;
  parts.window = GTK_WINDOW(gtk_application_window_new(app));
  // The window owns the duplicated label and releases it through g_free.
  g_object_set_data_full(G_OBJECT(parts.window), label_key,
                         g_strdup(std::string(main_window_label).c_str()), g_free);
  gtk_window_set_title(parts.window, std::string(main_window_title).c_str());
  gtk_window_set_default_size(parts.window, initial_width, initial_height);
  GdkGeometry geometry{};
  geometry.min_width = declared_min_width;
  geometry.min_height = declared_min_height;
  gtk_window_set_geometry_hints(parts.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);

  // Both properties are construct-only in WebKitGTK, so they are passed to g_object_new rather
  // than set afterwards.
  parts.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation",
                                            options.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(parts.view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  apply_compositing(settings, options.compositing);
  if (options.log != nullptr && options.log->enabled()) {
    g_signal_connect(parts.view, "load-changed", G_CALLBACK(note_load_step), options.log);
    g_signal_connect_after(parts.view, "draw", G_CALLBACK(note_draw), options.log);
  }
  // Connected before the load below, so the entry document's own navigation is judged too.
  install_navigation_guard(parts.view);
  gtk_container_add(GTK_CONTAINER(parts.window), GTK_WIDGET(parts.view));
  // Marks only the view as visible; it appears once the window itself is shown.
  gtk_widget_show(GTK_WIDGET(parts.view));
  webkit_web_view_load_uri(parts.view, (std::string(app_origin) + "/").c_str());
  return parts;
}

std::expected<void, std::string> fit_and_show_main_window(GtkWindow* window) {
  // Realised but not mapped: the window has a surface to measure, and nobody sees it jump.
  gtk_widget_realize(GTK_WIDGET(window));
  // A failed fit returns before the show, so the window stays hidden and no fit handler is
  // installed.
  if (auto fitted = fit_window(window); !fitted) {
    return fitted;
  }
  install_window_fit_handler(window, monitor_key_of(window));
  refit_when_first_shown(window);
  gtk_widget_show(GTK_WIDGET(window));
  return {};
}

void reveal_main_window(GtkApplication* app) {
  GtkWindow* window = find_window(app, main_window_label);
  if (window == nullptr) {
    return;
  }
  // The three calls cover different states: hidden, minimised, and behind other windows.
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_deiconify(window);
  gtk_window_present(window);
}

}  // namespace tarvel::shell
