// tarvel-session: the shared session store from the command line. Another local tool can
// sign in, refresh or log out exactly as the desktop program does, and watch the changes.

#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/cli_config/cli_config.hpp"
#include "core/json/strict_json.hpp"
#include "core/session/json_fields.hpp"
#include "core/session/session_store.hpp"
#include "core/session/session_watcher.hpp"
#include "platform/program_environment.hpp"

namespace {

using namespace tarvel::session;

constexpr int kOk = 0;
constexpr int kFailed = 1;
constexpr int kBadInput = 2;

constexpr std::string_view kUsage =
    R"(Usage: tarvel-session [--runtime-dir DIR] [--interval MS] COMMAND

Reads and changes the session shared by the local Tarvel programs.

Commands:
  read    print the stored session as JSON, or null
  write   store the session given as a JSON object on standard input:
            {"accessToken": "...", "refreshToken": "...", "idToken": null,
             "expiresAt": 1700000000000, "orgId": null, "userKey": null,
             "scopes": ["..."], "updatedBy": "...", "expectedSession": null}
          "expectedSession" ({"accessToken", "refreshToken", "userKey",
          "updatedAt"}) makes the write fail with "session changed" unless the
          store still holds exactly that session
  clear   log out: remove the session and leave the logout marker
  watch   print "EVENT PAYLOAD" for every change of the stored session
  cli-config
          write the command-line tool's configuration ($HOME/.tarvel/config.json)
          from {"apiBase": "...", "token": "..."} on standard input, keeping
          its "browserPath"

Options:
  --runtime-dir DIR  use DIR instead of TARVEL_SESSION_RUNTIME_DIR or
                     ~/.tarvel/runtime
  --interval MS      poll interval of watch (default 2000)
  --help             show this text

Exit status: 0 done, 1 the store refused (the reason is printed on standard
error), 2 bad usage or malformed input.
)";

// The parsed command line. An empty runtime_dir means the store's default directory is used, and
// command may be empty only when help is set.
struct Invocation {
  std::string command;
  std::optional<std::filesystem::path> runtime_dir;
  std::chrono::milliseconds interval = kSessionPollInterval;
  bool help = false;
};

// Accepts the text only if all of it is a positive number: "500" gives 500 ms, while "500ms" stops
// at the "m" and is refused, as are "0", "-5" and a number too large for long long.
std::optional<std::chrono::milliseconds> parse_interval(std::string_view text) {
  long long ms = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ms);
  if (ec != std::errc() || end != text.data() + text.size() || ms <= 0) {
    return std::nullopt;
  }
  return std::chrono::milliseconds(ms);
}

// Scans the arguments once; options may stand before or after the command, and a repeated option
// keeps its last value. On failure the result is empty and `error` holds the reason, without the
// program's prefix. Scanning starts at index 0, so `args` must not contain the program name.
std::optional<Invocation> parse_args(const std::vector<std::string>& args, std::string& error) {
  Invocation inv;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool has_value = i + 1 < args.size();
    if (arg == "--help" || arg == "-h") {
      // An option that needs a value but comes last fails this test and falls through to the "-"
      // branch, which reports it as incomplete. A value that follows is taken as it is, even if it
      // begins with a dash.
      inv.help = true;
    } else if (arg == "--runtime-dir" && has_value) {
      inv.runtime_dir = tarvel::platform::path_from_utf8(args[++i]);
    } else if (arg == "--interval" && has_value) {
      const auto interval = parse_interval(args[++i]);
      if (!interval) {
        error = "--interval needs a positive number of milliseconds";
        return std::nullopt;
      }
      inv.interval = *interval;
    } else if (arg.starts_with("-")) {
      error = "unknown or incomplete option " + std::string(arg);
      return std::nullopt;
    } else if (inv.command.empty()) {
      inv.command = arg;
    } else {
      error = "unexpected argument " + std::string(arg);
      return std::nullopt;
    }
  }
  // Help needs no command. It does not excuse other mistakes, though: the whole line has been
  // scanned by now, so "--help --bogus" has already failed.
  if (!inv.help && inv.command.empty()) {
    error = "no command given";
    return std::nullopt;
  }
  return inv;
}

// Prints the reason and passes the status through, so that a caller can report and return in one
// statement.
int fail(const std::string& text, int status) {
  std::cerr << text << '\n';
  return status;
}

int run_read(const SessionStoreOptions& options) {
  const auto view = read_session_credential(options);
  // The result is nested: an outer one without a value is folded into an empty optional, so the
  // command prints one line of JSON and returns kOk in that case too.
  std::cout << to_json(view.value_or(std::nullopt)).dump() << '\n';
  return kOk;
}

// Reads up to end of file, so the calling program must close its end of the pipe before the
// command goes on. Whitespace is kept.
std::string read_standard_input() {
  return {std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
}

// Syntax is checked first, then the fields, and both failures return kBadInput before the store is
// touched. From there on a failure is the store's own refusal and returns kFailed.
int run_write(const SessionStoreOptions& options) {
  const auto args = tarvel::json::parse_strict(read_standard_input());
  if (!args) {
    return fail("tarvel-session: standard input is not valid JSON: " + args.error(), kBadInput);
  }
  const auto request = parse_session_write_request(*args);
  if (!request) {
    return fail("tarvel-session: invalid write arguments: " + request.error(), kBadInput);
  }
  if (auto written = write_session_credential(*request, options); !written) {
    return fail(written.error(), kFailed);
  }
  return kOk;
}

int run_clear(const SessionStoreOptions& options) {
  if (auto cleared = clear_session_credential(options); !cleared) {
    return fail(cleared.error(), kFailed);
  }
  return kOk;
}

// Takes no store options, so --runtime-dir has no effect here: the target path comes from the
// environment.
int run_cli_config() {
  const auto args = tarvel::json::parse_strict(read_standard_input());
  if (!args || !args->is_object()) {
    return fail("tarvel-session: standard input must be a JSON object", kBadInput);
  }
  const auto api_base = fields::required_string(*args, "apiBase");
  const auto token = fields::required_string(*args, "token");
  if (!api_base || !token) {
    // Only one reason is reported, with apiBase first. If api_base is good, token must be the one
    // that failed, so the error() being read exists.
    return fail("tarvel-session: invalid cli-config arguments: " +
                    (api_base ? token.error() : api_base.error()),
                kBadInput);
  }
  const auto saved = tarvel::cli_config::save_cli_config(
      tarvel::cli_config::cli_config_path_from_environment(), *api_base, *token);
  if (!saved) {
    return fail(saved.error(), kFailed);
  }
  return kOk;
}

// The watcher must outlive the loop, since its sink delivers the events while this thread merely
// sleeps. The function never returns, so the watcher is not destroyed on the way out.
[[noreturn]] void run_watch(const SessionStoreOptions& options,
                            std::chrono::milliseconds interval) {
  const SessionWatcher watcher({
      .runtime_dir = options.runtime_dir,
      .interval = interval,
      .sink =
          [](std::string_view event, std::string_view payload) {
            std::cout << event << ' ' << payload << std::endl;  // flushed: read line by line
          },
  });
  // Goes to standard error, which leaves standard output with nothing but event lines for the
  // reading program.
  std::cerr << "watching " << tarvel::platform::path_to_utf8(options.runtime_dir()) << '\n';
  // Runs until the process is stopped, like the desktop program's watcher.
  for (;;) {
    std::this_thread::sleep_for(std::chrono::hours(1));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Other programs read and write these streams: the same bytes on every system.
  tarvel::platform::use_binary_standard_streams();
  std::string error;
  const auto inv = parse_args(tarvel::platform::program_arguments(argc, argv), error);
  if (!inv) {
    return fail("tarvel-session: " + error + " (see --help)", kBadInput);
  }
  // Handled before the command is looked at, so "--help" works together with an unknown command as
  // well.
  if (inv->help) {
    std::cout << kUsage;
    return kOk;
  }
  SessionStoreOptions options;
  // Replaced only on request; otherwise the default in SessionStoreOptions stays. The lambda holds
  // its own copy of the path, so it does not depend on `inv`.
  if (inv->runtime_dir) {
    options.runtime_dir = [dir = *inv->runtime_dir] { return dir; };
  }
  if (inv->command == "read") {
    return run_read(options);
  }
  if (inv->command == "write") {
    return run_write(options);
  }
  if (inv->command == "clear") {
    return run_clear(options);
  }
  if (inv->command == "cli-config") {
    return run_cli_config();
  }
  // No return is needed: run_watch is noreturn, so control cannot reach the unknown-command error
  // below.
  if (inv->command == "watch") {
    run_watch(options, inv->interval);
  }
  return fail("tarvel-session: unknown command " + inv->command + " (see --help)", kBadInput);
}
