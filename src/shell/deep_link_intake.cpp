/*
 * Connects deep-link handling to the state's pending lists and to two hooks, one broadcasting a
 * payload as JSON text and one running the given reveal callback.
 */
#include "deep_link_intake.hpp"

#include <utility>

namespace tarvel::shell {

deeplink::DeepLinkIntake make_deep_link_intake(commands::AppState& state, EventBroadcaster& events,
                                               std::function<void()> reveal) {
  return deeplink::DeepLinkIntake{
      .sso_results = state.sso_results,
      .handoff_tickets = state.handoff_tickets,
      .open_paths = state.open_paths,
      .shell = deeplink::ShellHooks{
          .emit_to_all_windows =
              [&events](std::string_view event, const nlohmann::json& payload) {
                events.emit(event,
                            payload.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
              },
          .reveal_main_window = std::move(reveal)}};
}

}  // namespace tarvel::shell
