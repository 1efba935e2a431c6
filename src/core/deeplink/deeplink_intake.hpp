#pragma once
// Taking in sign-in results and open links from the three places they arrive: the links this
// process was launched with, and the arguments of later launches (which the single-instance
// facility forwards here). Each result is queued for the console's next take and, when the console
// may be listening, announced by an event; the main window is then brought to the front.

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/deeplink/pending_list.hpp"

namespace tarvel::deeplink {

inline constexpr std::string_view kSsoResultEvent = "sso-result";
inline constexpr std::string_view kLauncherHandoffEvent = "launcher-handoff";
inline constexpr std::string_view kOpenPathEvent = "open-path";

// What deep-link handling needs from the desktop program. Both are called on the caller's
// thread; an exception thrown by either is swallowed, as failures to emit or reveal are
// not reported to anyone.
struct ShellHooks {
  // Delivers the event with its JSON payload to the pages of all windows.
  std::function<void(std::string_view event, const nlohmann::json& payload)> emit_to_all_windows;
  // Shows, unminimises and focuses the main window, if it exists.
  std::function<void()> reveal_main_window;
};

struct DeepLinkIntake {
  std::shared_ptr<PendingSsoResults> sso_results;
  std::shared_ptr<PendingHandoffTickets> handoff_tickets;
  std::shared_ptr<PendingOpenPaths> open_paths;
  ShellHooks shell;
};

// Queues a non-empty value, emits "sso-result" with it when `live` (an empty value is
// announced but never queued), then reveals the main window. Never fails.
void record_sso_result(const ShellHooks& shell, PendingSsoResults& pending, std::string_view value,
                       bool live);

// The same for a launcher ticket and "launcher-handoff".
void record_handoff_ticket(const ShellHooks& shell, PendingHandoffTickets& pending,
                           std::string_view ticket, bool live);

// The same for a console path to open and "open-path".
void record_open_path(const ShellHooks& shell, PendingOpenPaths& pending, std::string_view path,
                      bool live);

// Records `text` as an SSO result if it is one, else as a path if it is an open link, else as
// a ticket if it carries one, else ignores it. Neither kind of link is read for a ticket.
void handle_candidate(const DeepLinkIntake& intake, std::string_view text, bool live);

// The link a launch carries for the deep-link service: its only argument (after the
// program path) when that is a URL of the app's scheme.
std::optional<std::string> launch_link(std::span<const std::string> argv);

// The first launch: only its launch link is looked at, queued without an event (no console
// is listening yet).
void handle_first_launch(const DeepLinkIntake& intake, std::span<const std::string> argv);

// What a later launch's arguments yield, in handling order: the launch link as the
// deep-link service announces it, then every argument, the program path included. A lone
// link therefore appears twice, and is recorded and announced twice.
std::vector<std::string> later_launch_candidates(std::span<const std::string> argv);

// A later launch forwarded to this instance: every candidate handled live, then the main
// window revealed once more.
void handle_later_launch(const DeepLinkIntake& intake, std::span<const std::string> argv);

}  // namespace tarvel::deeplink
