#pragma once
// The bridge between the console page and the native side.
//
// Into every document of the app origin (tarvel-app://localhost), before any page script runs,
// the shell injects one global object:
//
//   window.__TARVEL_SHELL__: {
//     // Runs a named native command. Resolves with the command's JSON result (null when it has
//     // none); rejects with a plain string: the command's error text (e.g. "session lock busy"),
//     // or the shell's own not-found / argument error text.
//     invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
//     // Subscribes to a named shell event ("sso-result", "launcher-handoff",
//     // "tarvel-session-changed", "tarvel-identity-changed"); the handler gets the event's JSON
//     // payload. Returns the unsubscribe function.
//     listen(event: string, handler: (payload: unknown) => void): () => void;
//   }
//
// Outside the desktop program the object is absent. Pages of any other origin never get it, and
// the native side answers only messages from a web view that shows the app origin.
//
// Transport: invoke posts {command, args: JSON text} to the script message handler
// "tarvelShell", which replies with the JSON text {"ok":true,"value":…} or
// {"ok":false,"error":"…"}. Events arrive as a "tarvel-shell-event" DOM event on window whose
// detail is {event, payload}; the injected script hands the payload to the listeners.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace tarvel::shell {

struct BridgeReply {
  bool ok = false;
  // The result as JSON text when ok, else the error text.
  std::string text;
};

struct CommandHandlers {
  // Runs on a worker thread: a session write may wait seconds for the store's lock.
  std::function<BridgeReply(std::string_view command, std::string_view args_json)> run;
  // Commands that must run on the GUI thread (they talk to the desktop).
  std::function<bool(std::string_view command)> needs_gui_thread;
};

// Creates the content manager of one web view with the injected object and the message handler.
// `handlers` must outlive the view. Returns a new reference.
WebKitUserContentManager* create_bridge_content(const CommandHandlers& handlers);

// Binds the content manager's message handler to the view it serves, so that messages are
// answered only while that view shows the app origin.
void bind_bridge_to_view(WebKitUserContentManager* content, WebKitWebView* view);

// The script that delivers one event to the listeners of a page.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace tarvel::shell
