#pragma once

#include "bridge.hpp"

#include "core/commands/command_router.hpp"

// The commands the console may call: the router's six, plus opening a web address in the
// system browser, which only the desktop program can do.
namespace tarvel::shell {

CommandHandlers make_command_handlers(commands::AppState& state);

}  // namespace tarvel::shell
