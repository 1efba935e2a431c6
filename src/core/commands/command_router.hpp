#pragma once
// The named commands the console may call on the native side. The shell hands over the
// command name and the raw JSON text of the arguments and sends back whatever reply comes
// out; nothing here knows about the web view or its transport.
//
// Writing the command-line tool's configuration is deliberately not among them: the console
// never does it, so the page has no way to. Local tools use cli_config::save_cli_config.

#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "core/deeplink/pending_list.hpp"
#include "core/session/session_store.hpp"

namespace tarvel::commands {

// Everything the handlers work on. The shell creates one at start-up and keeps it for the
// life of the process; the pending lists are shared with deep-link handling.
struct AppState {
  std::shared_ptr<deeplink::PendingSsoResults> sso_results =
      std::make_shared<deeplink::PendingSsoResults>();
  std::shared_ptr<deeplink::PendingHandoffTickets> handoff_tickets =
      std::make_shared<deeplink::PendingHandoffTickets>();
  std::shared_ptr<deeplink::PendingOpenPaths> open_paths =
      std::make_shared<deeplink::PendingOpenPaths>();
  session::SessionStoreOptions session_store;
};

// No command of that name; the shell answers with its own not-found failure.
struct NotFound {};
// The arguments were not acceptable; the handler did not run. The text names the command
// and the argument key.
struct ArgumentError {
  std::string text;
};
// The handler ran and failed; the text goes to the page unchanged.
struct HandlerError {
  std::string text;
};
// The handler's result (null for handlers without one). ordered_json keeps the key order
// of records such as the session view.
using Reply = std::variant<NotFound, ArgumentError, HandlerError, nlohmann::ordered_json>;

// Selects the handler by exact, case-sensitive name, takes its arguments from `args_json`
// (a JSON object; a key given twice anywhere is refused), runs it to completion and returns
// its reply. Safe to call from any thread; session writes may block for the lock budget.
Reply route_command(AppState& state, std::string_view name, std::string_view args_json);

}  // namespace tarvel::commands
