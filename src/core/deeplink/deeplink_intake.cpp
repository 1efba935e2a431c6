/*
 * Routes launch arguments to a queue, an event and a window reveal. First and later launches both
 * end in handle_candidate, where the first parser that returns a value decides the queue and event
 * name, and one shared helper does the rest. No state is kept here between calls; it lives in the
 * queues of the intake passed in, whose pointers must be non-null.
 */
#include "core/deeplink/deeplink_intake.hpp"

#include "core/deeplink/deeplink_parsing.hpp"

namespace tarvel::deeplink {
namespace {

void emit_ignoring_failure(const ShellHooks& shell, std::string_view event,
                           std::string_view value) {
  try {
    if (shell.emit_to_all_windows) {
      // Building the payload can throw as well, so it stays inside the try.
      shell.emit_to_all_windows(event, nlohmann::json(value));
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch): nobody is told of a lost event
  }
}

void reveal_ignoring_failure(const ShellHooks& shell) {
  try {
    if (shell.reveal_main_window) {
      shell.reveal_main_window();
    }
  } catch (...) {  // NOLINT(bugprone-empty-catch): revealing is best effort
  }
}

// The value stays queued whether or not the event gets through, so a console that hears
// the event still finds it on its next take.
void record(const ShellHooks& shell, PendingList& pending, std::string_view value,
            std::string_view event, bool live) {
  // Comes before the event, so a page that takes as soon as it hears the event finds the value.
  // The result is ignored: a value that could not be stored is still announced.
  pending.append(value);
  if (live) {
    emit_ignoring_failure(shell, event, value);
  }
  reveal_ignoring_failure(shell);
}

}  // namespace

void record_sso_result(const ShellHooks& shell, PendingSsoResults& pending, std::string_view value,
                       bool live) {
  record(shell, pending, value, kSsoResultEvent, live);
}

void record_handoff_ticket(const ShellHooks& shell, PendingHandoffTickets& pending,
                           std::string_view ticket, bool live) {
  record(shell, pending, ticket, kLauncherHandoffEvent, live);
}

void record_open_path(const ShellHooks& shell, PendingOpenPaths& pending, std::string_view path,
                      bool live) {
  record(shell, pending, path, kOpenPathEvent, live);
}

void handle_candidate(const DeepLinkIntake& intake, std::string_view text, bool live) {
  // Presence decides, not content: an SSO link with an empty query stops here. Likewise an open
  // link without a path yields "/", so a ticket in its query is not looked at.
  if (const auto sso = parse_sso_result_link(text)) {
    record_sso_result(intake.shell, *intake.sso_results, *sso, live);
  } else if (const auto path = parse_open_path_link(text)) {
    record_open_path(intake.shell, *intake.open_paths, *path, live);
  } else if (const auto ticket = parse_handoff_ticket(text)) {
    record_handoff_ticket(intake.shell, *intake.handoff_tickets, *ticket, live);
  }
}

std::optional<std::string> launch_link(std::span<const std::string> argv) {
  if (argv.size() == 2 && is_app_scheme_link(argv[1])) {
    return argv[1];
  }
  return std::nullopt;
}

void handle_first_launch(const DeepLinkIntake& intake, std::span<const std::string> argv) {
  if (const auto link = launch_link(argv)) {
    handle_candidate(intake, *link, false);
  }
}

std::vector<std::string> later_launch_candidates(std::span<const std::string> argv) {
  std::vector<std::string> candidates;
  if (auto link = launch_link(argv)) {
    candidates.push_back(std::move(*link));
  }
  // For {app, link} the list becomes {link, app, link}.
  candidates.insert(candidates.end(), argv.begin(), argv.end());
  return candidates;
}

void handle_later_launch(const DeepLinkIntake& intake, std::span<const std::string> argv) {
  for (const std::string& candidate : later_launch_candidates(argv)) {
    handle_candidate(intake, candidate, true);
  }
  // Needed when no candidate was recognised, as in a plain second start, since nothing has
  // revealed the window then.
  reveal_ignoring_failure(intake.shell);
}

}  // namespace tarvel::deeplink
