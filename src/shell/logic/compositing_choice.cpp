/*
 * Turns the command-line switch, WebKit's variable and the machine's facts into a compositing mode
 * with a reason, then derives the environment variables that go with it. The choice returns at the
 * first source that decides, so the order of the checks is the precedence.
 */
#include "logic/compositing_choice.hpp"

#include <array>

namespace tarvel::shell {

// Matching is exact and case-sensitive: "ON" yields nullopt.
std::optional<CompositingRequest> parse_compositing_request(std::string_view value) {
  if (value == "auto") {
    return CompositingRequest::automatic;
  }
  if (value == "on") {
    return CompositingRequest::on;
  }
  if (value == "off") {
    return CompositingRequest::off;
  }
  return std::nullopt;
}

std::string_view compositing_mode_name(CompositingMode mode) {
  switch (mode) {
    case CompositingMode::webkit_default:
      return "webkit-default";
    case CompositingMode::always:
      return "always";
    case CompositingMode::never:
      return "never";
  }
  // Reached only by a value outside the enumerators.
  return "unknown";
}

bool is_software_gallium_driver(std::string_view driver) {
  constexpr std::array<std::string_view, 3> software{"llvmpipe", "softpipe", "swr"};
  for (const auto name : software) {
    if (driver == name) {
      return true;
    }
  }
  return false;
}

CompositingChoice choose_compositing(CompositingRequest request,
                                     std::optional<std::string_view> env_disable,
                                     const RenderingFacts& facts) {
  switch (request) {
    case CompositingRequest::on:
      return {CompositingMode::always, "--compositing=on"};
    case CompositingRequest::off:
      return {CompositingMode::never, "--compositing=off"};
    case CompositingRequest::automatic:
      break;
  }
  // WebKit reads the variable as "disable unless it is 0".
  if (env_disable) {
    // "0" selects WebKit's default even without a render node, because the facts below are not
    // consulted; "1" or "false" both give never.
    return *env_disable == "0"
               ? CompositingChoice{CompositingMode::webkit_default,
                                   "WEBKIT_DISABLE_COMPOSITING_MODE=0"}
               : CompositingChoice{CompositingMode::never, "WEBKIT_DISABLE_COMPOSITING_MODE"};
  }
  // Tested before the render node, so a software request wins on a machine that has a GPU.
  if (facts.software_forced) {
    return {CompositingMode::never, "software GL requested"};
  }
  if (!facts.render_node) {
    return {CompositingMode::never, "no GPU render node"};
  }
  return {CompositingMode::webkit_default, "GPU render node present"};
}

std::vector<EngineVariable> software_painting_variables(CompositingMode mode,
                                                        const RenderingFacts& facts) {
  if (mode != CompositingMode::never) {
    return {};
  }
  std::vector<EngineVariable> variables{{"GDK_GL", "disable"},
                                        {"WEBKIT_DISABLE_DMABUF_RENDERER", "1"}};
  // With a render node present the device variable is left alone: never then gives two variables,
  // and three without a node.
  if (!facts.render_node) {
    variables.push_back({"WEBKIT_WEB_RENDER_DEVICE_FILE", no_render_device});
  }
  return variables;
}

}  // namespace tarvel::shell
