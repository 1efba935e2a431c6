/*
 * Sorts the command line into the program's own switches and leftover arguments, and produces the
 * help and version texts. Parsing only records what it finds: it prints nothing, does not stop at
 * a bad value, and leaves acting on help, version or error to the caller.
 */
#include "logic/program_options.hpp"

#include "logic/app_identity.hpp"

namespace tarvel::shell {
namespace {

// The equals sign is part of the prefix, so a bare "--compositing" does not match and ends up
// among the arguments.
constexpr std::string_view compositing_prefix = "--compositing=";

}  // namespace

ProgramOptions read_program_options(const std::vector<std::string>& argv) {
  ProgramOptions options;
  // Starts at 1 to skip the program path; an empty argv yields the defaults.
  for (std::size_t i = 1; i < argv.size(); ++i) {
    const auto& arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--automation") {
      options.automation = true;
    } else if (arg == "--debug-log") {
      options.debug_log = true;
    } else if (arg.starts_with(compositing_prefix)) {
      const auto value = std::string_view(arg).substr(compositing_prefix.size());
      // When the option is repeated the last valid value wins, but an error recorded by another
      // occurrence stays set.
      if (const auto request = parse_compositing_request(value)) {
        options.compositing = *request;
      } else {
        options.error =
            "unknown value for --compositing: \"" + std::string(value) + "\" (use auto, on or off)";
      }
    } else {
      // Unknown options land here too, not in error: "--handoff=TICKET" is passed on untouched.
      options.arguments.push_back(arg);
    }
  }
  return options;
}

// The options and compositing values are spelled out as plain text, so a change in
// read_program_options has to be repeated here by hand.
std::string help_text() {
  std::string text;
  text += "Usage: ";
  text += program_name;
  text += " [LINK | --handoff=TICKET | TICKET]\n\n";
  text += product_name;
  text +=
      " — the desktop console of the remote browser cluster.\n"
      "Only one instance runs per user session: a later launch hands its arguments to the\n"
      "running one and exits.\n\n"
      "Arguments:\n"
      "  tarvel-buyer-cluster://sso/result?...  a single sign-on result for the console\n"
      "  --handoff=TICKET, TICKET, or a link with ticket=TICKET\n"
      "                                         a launcher ticket (40 hexadecimal digits),\n"
      "                                         taken from later launches\n\n"
      "Options:\n"
      "  -h, --help      show this help and exit\n"
      "  --version       show the version and exit\n"
      "  --compositing=auto|on|off\n"
      "                  accelerated compositing of the web view; auto (the default) turns it\n"
      "                  off where pages are rendered in software (no GPU)\n"
      "  --debug-log     write timestamped start-up steps to standard error\n"
      "  --automation    allow a WebDriver client to drive the window (test builds only)\n\n"
      "Environment:\n"
      "  TARVEL_SESSION_RUNTIME_DIR  where the shared session file lives\n"
      "  TARVEL_DEBUG_LOG=1          same as --debug-log\n"
      "  WEBKIT_DISABLE_COMPOSITING_MODE=1\n"
      "                              compositing off, unless --compositing says otherwise\n";
  return text;
}

std::string version_text() {
  return std::string(program_name) + " " + std::string(program_version) + "\n";
}

}  // namespace tarvel::shell
