#pragma once

#include "core/commands/command_router.hpp"
#include "core/deeplink/deeplink_intake.hpp"
#include "event_broadcaster.hpp"

#include <functional>

// Plugs the desktop into deep-link handling: results are queued in the router's pending lists,
// announced to every window and followed by bringing the main window forward.
namespace tarvel::shell {

deeplink::DeepLinkIntake make_deep_link_intake(commands::AppState& state, EventBroadcaster& events,
                                               std::function<void()> reveal);

}  // namespace tarvel::shell
