#pragma once
// The bridge between the console page and the native side.
//
// Into the main frame of a window that shows the app origin (tarvel-app://localhost), before any
// page script runs, the shell defines one global object:
//
//   window.__TARVEL_SHELL__: {
//     // Runs a named native command. Resolves with the command's JSON result (null when it has
//     // none); rejects with a plain string: the command's error text (e.g. "session lock busy"),
//     // or the shell's own not-found / argument error text.
//     invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
//     // Subscribes to a named shell event ("sso-result", "launcher-handoff", "open-path",
//     // "tarvel-session-changed", "tarvel-identity-changed"); the handler gets the event's JSON
//     // payload. Returns the unsubscribe function.
//     listen(event: string, handler: (payload: unknown) => void): () => void;
//   }
//
// Outside the desktop program the object is absent, and so it is in every child frame and in
// documents of any other origin: a page module loaded into WebKit's web process
// (page_bridge_module.cpp) defines it only for the console's main frame and checks on every call
// that the call still comes from there; the program answers only while the view shows the app
// origin. No frame has any other way to reach the native side.
//
// Transport: invoke hands {command, args as JSON text} to the page module, which sends it to the
// program as a web-process message; the answer is the JSON text {"ok":true,"value":…} or
// {"ok":false,"error":"…"}. Events arrive as a "tarvel-shell-event" DOM event on window whose
// detail is {event, payload}; the bridge hands the payload to the listeners.

#include "logic/command_handlers.hpp"

#include <webkit2/webkit2.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace tarvel::shell {

// Where WebKit looks for the page module: <program dir>/../lib/tarvel-buyer-cluster, both in the
// build tree and once installed.
std::filesystem::path page_module_directory(const std::filesystem::path& program);
// The page module's file in that directory.
std::filesystem::path page_module_file(const std::filesystem::path& directory);

// Makes every web process of the context load the page module from `directory`.
void load_page_module(WebKitWebContext* context, const std::filesystem::path& directory);

// Answers the page module's calls from `view`. The handlers stay alive until the last call that
// is still running on a worker thread has finished, even when the window has gone by then.
void connect_bridge(WebKitWebView* view, std::shared_ptr<const CommandHandlers> handlers);

// The script that delivers one event to the listeners of a page.
std::string event_delivery_script(std::string_view event, std::string_view payload_json);

}  // namespace tarvel::shell
