#include "core/commands/command_router.hpp"

#include <algorithm>
#include <array>
#include <exception>

#include "core/json/strict_json.hpp"
#include "core/session/json_fields.hpp"

namespace tarvel::commands {
namespace {

using nlohmann::json;
using nlohmann::ordered_json;

Reply reply_of(const std::expected<void, std::string>& result) {
  if (!result) {
    return HandlerError{result.error()};
  }
  return ordered_json(nullptr);
}

ordered_json as_json_array(const std::vector<std::string>& entries) {
  ordered_json out = ordered_json::array();
  for (const std::string& entry : entries) {
    out.push_back(entry);
  }
  return out;
}

// Each handler takes its arguments in the documented order; the first one missing or of
// the wrong type comes back as std::unexpected and the command does not run.
using Extracted = std::expected<Reply, std::string>;
using Handler = Extracted (*)(AppState& state, const json& args);

Extracted read_session_credential(AppState& state, const json& /*args*/) {
  const auto view = session::read_session_credential(state.session_store);
  if (!view) {
    return HandlerError{view.error()};
  }
  return session::to_json(*view);
}

Extracted write_session_credential(AppState& state, const json& args) {
  const auto request = session::parse_session_write_request(args);
  if (!request) {
    return std::unexpected(request.error());
  }
  return reply_of(session::write_session_credential(*request, state.session_store));
}

Extracted clear_session_credential(AppState& state, const json& /*args*/) {
  return reply_of(session::clear_session_credential(state.session_store));
}

Extracted take_pending_sso_results(AppState& state, const json& /*args*/) {
  return as_json_array(state.sso_results->take_all());
}

Extracted take_pending_launcher_handoffs(AppState& state, const json& /*args*/) {
  return as_json_array(state.handoff_tickets->take_all());
}

Extracted take_pending_open_paths(AppState& state, const json& /*args*/) {
  return as_json_array(state.open_paths->take_all());
}

struct Command {
  std::string_view name;
  Handler handler;
};

constexpr std::array<Command, 6> kCommands{{
    {"read_session_credential", read_session_credential},
    {"write_session_credential", write_session_credential},
    {"clear_session_credential", clear_session_credential},
    {"take_pending_sso_results", take_pending_sso_results},
    {"take_pending_launcher_handoffs", take_pending_launcher_handoffs},
    {"take_pending_open_paths", take_pending_open_paths},
}};

ArgumentError argument_error(std::string_view name, const std::string& why) {
  return ArgumentError{"invalid args for command " + std::string(name) + ": " + why};
}

}  // namespace

Reply route_command(AppState& state, std::string_view name, std::string_view args_json) {
  const auto* command = std::find_if(kCommands.begin(), kCommands.end(),
                                     [&](const Command& c) { return c.name == name; });
  if (command == kCommands.end()) {
    return NotFound{};
  }
  // The strict reader sees repeated keys, which a parsed object would silently collapse;
  // a guard given twice must not be read as whichever copy came last.
  const auto args = tarvel::json::parse_strict(args_json);
  if (!args) {
    return argument_error(name, args.error());
  }
  if (!args->is_object()) {
    return argument_error(name, "the arguments must be a JSON object");
  }
  // The page gets exactly one reply per call, even if a handler throws.
  try {
    auto reply = command->handler(state, *args);
    if (!reply) {
      return argument_error(name, reply.error());
    }
    return std::move(*reply);
  } catch (const std::exception& e) {
    return HandlerError{e.what()};
  }
}

}  // namespace tarvel::commands
