#pragma once

#include "logic/compositing_choice.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The program's own options. Everything else on the command line is left for the deep-link
// intake, which only looks at it as part of a launch (a single link) or of a later launch.
namespace tarvel::shell {

struct ProgramOptions {
  bool help = false;
  bool version = false;
  // Lets a WebDriver client (the desktop tests) drive the window.
  bool automation = false;
  // Write timestamped start-up steps to standard error (`--debug-log` or TARVEL_DEBUG_LOG=1).
  bool debug_log = false;
  CompositingRequest compositing = CompositingRequest::automatic;
  // A malformed option of the program's own, said in words; the program refuses to start.
  std::optional<std::string> error;
  // The remaining arguments, the program path excluded, in order.
  std::vector<std::string> arguments;
};

// `argv` includes the program path first.
ProgramOptions read_program_options(const std::vector<std::string>& argv);

std::string help_text();
std::string version_text();

}  // namespace tarvel::shell
