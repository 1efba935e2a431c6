#pragma once

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>
#include <vector>

// Delivers the shell's named events to the console page of every window. Callable from any
// thread (the session watcher has its own): delivery always happens on the GUI thread.
namespace tarvel::shell {

class EventBroadcaster {
 public:
  EventBroadcaster() = default;
  EventBroadcaster(const EventBroadcaster&) = delete;
  EventBroadcaster& operator=(const EventBroadcaster&) = delete;
  ~EventBroadcaster();

  // GUI thread only. The view is forgotten when it is destroyed.
  void add_view(WebKitWebView* view);

  // `payload_json` is the event's JSON payload as text.
  void emit(std::string_view event, std::string_view payload_json);

 private:
  struct Delivery;
  static void forget_view(gpointer self, GObject* view);
  static gboolean deliver(gpointer delivery);

  std::vector<WebKitWebView*> views_;
};

}  // namespace tarvel::shell
