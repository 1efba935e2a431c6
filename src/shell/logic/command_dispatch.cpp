/*
 * Builds the two functions the bridge calls: one says whether a command needs the GUI thread, the
 * other runs it. Two desktop commands are answered here, and any other name goes to the router,
 * whose variant reply is flattened into a BridgeReply.
 */
#include "logic/command_dispatch.hpp"

#include "core/json/strict_json.hpp"
#include "logic/desktop_notification.hpp"
#include "logic/notification_request.hpp"
#include "logic/system_browser.hpp"

#include <type_traits>
#include <utility>
#include <variant>

namespace tarvel::shell {
namespace {

constexpr std::string_view open_external_url = "open_external_url";

BridgeReply open_external(std::string_view args_json) {
  const auto args = json::parse_strict(args_json);
  // The order matters: contains needs an object, and indexing a const object with a missing key is
  // undefined.
  if (!args || !args->is_object() || !args->contains("url") || !(*args)["url"].is_string()) {
    return {false, "invalid args `url` for command `open_external_url`: expected a string"};
  }
  if (auto opened = open_in_system_browser((*args)["url"].get<std::string>()); !opened) {
    return {false, opened.error()};
  }
  // JSON text rather than a C++ null; the bridge splices it into the reply as the value.
  return {true, "null"};
}

BridgeReply show_notification(std::string_view args_json) {
  const auto request = read_notification_request(args_json);
  if (!request) {
    return {false, request.error()};
  }
  if (auto sent = send_desktop_notification(*request); !sent) {
    return {false, sent.error()};
  }
  return {true, "null"};
}

BridgeReply to_bridge_reply(std::string_view command, commands::Reply&& reply) {
  return std::visit(
      [&](auto&& value) -> BridgeReply {
        using Alternative = std::decay_t<decltype(value)>;
        // An unknown command "foo" yields "command foo not found". The final branch takes whatever
        // is left as JSON, so a new alternative without a matching dump will not compile.
        if constexpr (std::is_same_v<Alternative, commands::NotFound>) {
          return {false, "command " + std::string(command) + " not found"};
        } else if constexpr (std::is_same_v<Alternative, commands::ArgumentError> ||
                             std::is_same_v<Alternative, commands::HandlerError>) {
          return {false, std::move(value.text)};
        } else {
          return {true,
                  value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
        }
      },
      std::move(reply));
}

}  // namespace

std::shared_ptr<const CommandHandlers> make_command_handlers(
    std::shared_ptr<commands::AppState> state) {
  auto handlers = std::make_shared<CommandHandlers>();
  // Must name the same commands that run answers itself below; one missing here would reach the
  // desktop from a worker thread.
  handlers->needs_gui_thread = [](std::string_view command) {
    return command == open_external_url || command == show_notification_command;
  };
  handlers->run = [state = std::move(state)](std::string_view command,
                                             std::string_view args_json) -> BridgeReply {
    if (command == open_external_url) {
      return open_external(args_json);
    }
    if (command == show_notification_command) {
      return show_notification(args_json);
    }
    // Worker calls can overlap, and they all route against this one shared state.
    return to_bridge_reply(command, commands::route_command(*state, command, args_json));
  };
  return handlers;
}

}  // namespace tarvel::shell
