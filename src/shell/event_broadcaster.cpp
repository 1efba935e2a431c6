#include "event_broadcaster.hpp"

#include "bridge.hpp"
#include "logic/navigation_policy.hpp"

#include <algorithm>

namespace tarvel::shell {

struct EventBroadcaster::Delivery {
  EventBroadcaster* broadcaster;
  std::string script;
};

EventBroadcaster::~EventBroadcaster() {
  for (auto* view : views_) {
    g_object_weak_unref(G_OBJECT(view), &EventBroadcaster::forget_view, this);
  }
}

void EventBroadcaster::add_view(WebKitWebView* view) {
  views_.push_back(view);
  g_object_weak_ref(G_OBJECT(view), &EventBroadcaster::forget_view, this);
}

void EventBroadcaster::forget_view(gpointer self, GObject* view) {
  auto& views = static_cast<EventBroadcaster*>(self)->views_;
  std::erase(views, reinterpret_cast<WebKitWebView*>(
                        view));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
}

void EventBroadcaster::emit(std::string_view event, std::string_view payload_json) {
  auto* delivery = new Delivery{this, event_delivery_script(event, payload_json)};
  // Runs at once on the GUI thread, or is queued to it from any other thread.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &EventBroadcaster::deliver, delivery,
                             [](gpointer data) { delete static_cast<Delivery*>(data); });
}

gboolean EventBroadcaster::deliver(gpointer data) {
  const auto* delivery = static_cast<Delivery*>(data);
  for (auto* view : delivery->broadcaster->views_) {
    // Only console pages get events; a window that is between pages simply misses one, and
    // the pending lists still hold what it needs.
    const char* uri = webkit_web_view_get_uri(view);
    if (uri != nullptr && is_app_origin_uri(uri)) {
      webkit_web_view_evaluate_javascript(view, delivery->script.c_str(),
                                          static_cast<gssize>(delivery->script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  }
  return G_SOURCE_REMOVE;
}

}  // namespace tarvel::shell
