#pragma once

#include <functional>
#include <string>
#include <string_view>

// What the bridge runs for one command call of the page, apart from how the call travels.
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

}  // namespace tarvel::shell
