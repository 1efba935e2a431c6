#pragma once

#include "core/commands/command_router.hpp"
#include "logic/command_handlers.hpp"

#include <memory>

// The commands the console may call: the router's, plus opening a web address in the
// system browser and showing a system notification, which only the desktop program can do.
namespace tarvel::shell {

// The handlers share ownership of `state`: a call still running on a worker thread keeps it
// alive after the program has let go of it.
std::shared_ptr<const CommandHandlers> make_command_handlers(
    std::shared_ptr<commands::AppState> state);

}  // namespace tarvel::shell
