#include "main_window.hpp"

#include "logic/app_identity.hpp"
#include "navigation_guard.hpp"
#include "window_fitting.hpp"

#include <string>

namespace tarvel::shell {
namespace {

constexpr const char* label_key = "tarvel-window-label";

GtkWindow* find_window(GtkApplication* app, std::string_view label) {
  for (GList* item = gtk_application_get_windows(app); item != nullptr; item = item->next) {
    auto* window = GTK_WINDOW(item->data);
    const auto* window_label =
        static_cast<const char*>(g_object_get_data(G_OBJECT(window), label_key));
    if (window_label != nullptr && label == window_label) {
      return window;
    }
  }
  return nullptr;
}

}  // namespace

MainWindowParts create_main_window(GtkApplication* app, WebKitWebContext* context,
                                   bool automation) {
  MainWindowParts parts;
  parts.window = GTK_WINDOW(gtk_application_window_new(app));
  g_object_set_data_full(G_OBJECT(parts.window), label_key,
                         g_strdup(std::string(main_window_label).c_str()), g_free);
  gtk_window_set_title(parts.window, std::string(main_window_title).c_str());
  gtk_window_set_default_size(parts.window, initial_width, initial_height);
  GdkGeometry geometry{};
  geometry.min_width = declared_min_width;
  geometry.min_height = declared_min_height;
  gtk_window_set_geometry_hints(parts.window, nullptr, &geometry, GDK_HINT_MIN_SIZE);

  parts.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(parts.view);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  install_navigation_guard(parts.view);
  gtk_container_add(GTK_CONTAINER(parts.window), GTK_WIDGET(parts.view));
  gtk_widget_show(GTK_WIDGET(parts.view));
  webkit_web_view_load_uri(parts.view, (std::string(app_origin) + "/").c_str());
  return parts;
}

std::expected<void, std::string> fit_and_show_main_window(GtkWindow* window) {
  // Realised but not mapped: the window has a surface to measure, and nobody sees it jump.
  gtk_widget_realize(GTK_WIDGET(window));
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
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_deiconify(window);
  gtk_window_present(window);
}

}  // namespace tarvel::shell
