/*
 * Follows program arguments from a launch to their three possible ends: a queued value, an event
 * to the windows and a revealed main window. A first launch accepts one lone link and only queues
 * it, while a later launch tries each argument and also announces what it finds. Candidates are
 * read as SSO results or open links before they are searched for a ticket. FakeShell supplies the
 * lists and counting hooks, so each test can check all three effects.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "core/deeplink/deeplink_intake.hpp"

namespace {

using namespace tarvel::deeplink;

// Forty hexadecimal digits in mixed case, the form in which a ticket is accepted.
const std::string kLaunchTicket = "0123456789abcdefABCDEF0123456789abcdef01";
const std::string kSsoLink = "tarvel-buyer-cluster://sso/result?code=abc&state=xyz";

// Stands in for the desktop program: remembers events and reveals in order.
struct FakeShell {
  std::vector<std::pair<std::string, nlohmann::json>> events;
  int reveals = 0;
  // The hooks capture this, so a FakeShell must stay where it was built; in a copy they would
  // still report to the first object.
  DeepLinkIntake intake{std::make_shared<PendingSsoResults>(),
                        std::make_shared<PendingHandoffTickets>(),
                        std::make_shared<PendingOpenPaths>(),
                        {[this](std::string_view event, const nlohmann::json& payload) {
                           events.emplace_back(event, payload);
                         },
                         [this] { ++reveals; }}};

  // Taking empties the list, so a second call shows only what arrived in between.
  std::vector<std::string> take_sso() { return intake.sso_results->take_all(); }
  std::vector<std::string> take_tickets() { return intake.handoff_tickets->take_all(); }
  std::vector<std::string> take_paths() { return intake.open_paths->take_all(); }
};

using Strings = std::vector<std::string>;
using Events = std::vector<std::pair<std::string, nlohmann::json>>;

TEST(FirstLaunch, QueuesItsOnlyLinkWithoutAnEvent) {
  FakeShell shell;
  const Strings argv = {"/opt/tarvel/tarvel-buyer-cluster", kSsoLink};
  handle_first_launch(shell.intake, argv);
  EXPECT_EQ(shell.take_sso(), Strings{"code=abc&state=xyz"});
  // At a first launch the value waits in its list until it is taken; nothing is announced.
  EXPECT_TRUE(shell.events.empty());
  EXPECT_EQ(shell.reveals, 1);
}

TEST(FirstLaunch, IgnoresTicketFormsAndAnythingButALoneLink) {
  // Tickets count only in later launches, and even a valid link is ignored once another argument
  // follows it.
  const Strings launches[] = {
      {"prog", "--handoff=" + kLaunchTicket},
      {"prog", kLaunchTicket},
      {"prog", kSsoLink, "extra"},
      {"prog"},
  };
  for (const auto& argv : launches) {
    FakeShell shell;
    handle_first_launch(shell.intake, argv);
    EXPECT_TRUE(shell.take_sso().empty()) << argv.back();
    EXPECT_TRUE(shell.take_tickets().empty()) << argv.back();
    EXPECT_EQ(shell.reveals, 0) << argv.back();
  }
}

TEST(LaterLaunch, LoneLinkIsSeenByBothSources) {
  // A lone link of the program's own scheme is put in front of the full argument list and so
  // appears twice. A further argument or an https link leaves the list as it was.
  EXPECT_EQ(later_launch_candidates(Strings{"prog", kSsoLink}),
            (Strings{kSsoLink, "prog", kSsoLink}));
  EXPECT_EQ(later_launch_candidates(Strings{"prog", "a", kSsoLink}),
            (Strings{"prog", "a", kSsoLink}));
  EXPECT_EQ(later_launch_candidates(Strings{"prog", "https://x/?ticket=" + kLaunchTicket}),
            (Strings{"prog", "https://x/?ticket=" + kLaunchTicket}));

  FakeShell shell;
  handle_later_launch(shell.intake, Strings{"prog", kSsoLink});
  EXPECT_EQ(shell.take_sso(), (Strings{"code=abc&state=xyz", "code=abc&state=xyz"}));
  EXPECT_EQ(shell.events,
            (Events{{"sso-result", "code=abc&state=xyz"}, {"sso-result", "code=abc&state=xyz"}}));
  // The two records reveal the window twice and the end of the launch once more, which makes
  // three.
  EXPECT_EQ(shell.reveals, 3);  // once per record, once at the end
}

TEST(LaterLaunch, EmptySsoResultIsAnnouncedButNotQueued) {
  FakeShell shell;
  handle_later_launch(shell.intake, Strings{"prog", "tarvel-buyer-cluster://sso/result?"});
  EXPECT_TRUE(shell.take_sso().empty());
  // The list refuses empty values, but the event still goes out, once for each of the two
  // candidates.
  EXPECT_EQ(shell.events, (Events{{"sso-result", ""}, {"sso-result", ""}}));
}

TEST(LaterLaunch, RecordsTicketsFromAnyArgument) {
  FakeShell shell;
  handle_later_launch(shell.intake, Strings{"prog", "--handoff=" + kLaunchTicket});
  EXPECT_EQ(shell.take_tickets(), Strings{kLaunchTicket});
  EXPECT_EQ(shell.events, (Events{{"launcher-handoff", kLaunchTicket}}));
  // One reveal for the recorded ticket and one at the end; the program name is a candidate too but
  // yields nothing.
  EXPECT_EQ(shell.reveals, 2);

  FakeShell bare;
  handle_later_launch(bare.intake, Strings{"prog", "a", kLaunchTicket, "b"});
  EXPECT_EQ(bare.take_tickets(), Strings{kLaunchTicket});
  EXPECT_EQ(bare.events.size(), 1U);
}

TEST(LaterLaunch, UnrecognisedArgumentsStillRevealTheWindow) {
  FakeShell shell;
  // Without a question mark this is not a result link, so only the closing reveal happens.
  handle_later_launch(shell.intake, Strings{"prog", "tarvel-buyer-cluster://sso/result"});
  EXPECT_TRUE(shell.take_sso().empty());
  EXPECT_TRUE(shell.take_tickets().empty());
  EXPECT_TRUE(shell.events.empty());
  EXPECT_EQ(shell.reveals, 1);
}

TEST(Candidate, SsoResultLinkIsNeverReadForATicket) {
  FakeShell shell;
  // The query holds a well-formed ticket on purpose: the link must be settled as an SSO result
  // before any search for tickets.
  handle_candidate(shell.intake, "tarvel-buyer-cluster://sso/result?ticket=" + kLaunchTicket, true);
  EXPECT_EQ(shell.take_sso(), Strings{"ticket=" + kLaunchTicket});
  EXPECT_TRUE(shell.take_tickets().empty());
}

TEST(OpenLink, QueuedAtFirstLaunchAnnouncedInLaterOnesAndNeverReadForATicket) {
  // The encoded path decodes to /logs?node=n1, and the trailing ticket is a separate parameter
  // that must be ignored.
  const std::string link =
      "tarvel-buyer-cluster://open?path=%2Flogs%3Fnode%3Dn1&ticket=" + kLaunchTicket;
  FakeShell first;
  handle_first_launch(first.intake, Strings{"prog", link});
  EXPECT_EQ(first.take_paths(), Strings{"/logs?node=n1"});
  EXPECT_TRUE(first.take_tickets().empty());
  EXPECT_TRUE(first.events.empty());
  EXPECT_EQ(first.reveals, 1);

  FakeShell later;
  handle_later_launch(later.intake, Strings{"prog", link});
  EXPECT_EQ(later.take_paths(), (Strings{"/logs?node=n1", "/logs?node=n1"}));
  EXPECT_EQ(later.events, (Events{{"open-path", "/logs?node=n1"}, {"open-path", "/logs?node=n1"}}));
  EXPECT_TRUE(later.take_tickets().empty());
  EXPECT_TRUE(later.take_sso().empty());
}

TEST(Candidate, FailingHooksNeitherLoseTheValueNorEscape) {
  FakeShell shell;
  // The value must be in its list even though announcing it fails, so that it can still be taken
  // later.
  shell.intake.shell.emit_to_all_windows = [](std::string_view, const nlohmann::json&) {
    throw std::runtime_error("window gone");
  };
  int reveals = 0;
  shell.intake.shell.reveal_main_window = [&] {
    // Counted before throwing, so failed calls show up. The expected two mean that neither the
    // failed event nor the first failed reveal suppresses a later reveal.
    ++reveals;
    throw std::runtime_error("no window");
  };
  EXPECT_NO_THROW(handle_later_launch(shell.intake, Strings{"prog", "--handoff=" + kLaunchTicket}));
  EXPECT_EQ(shell.take_tickets(), Strings{kLaunchTicket});
  EXPECT_EQ(reveals, 2);

  shell.intake.shell = {};  // a shell that installed no hooks at all
  EXPECT_NO_THROW(handle_candidate(shell.intake, kSsoLink, true));
  EXPECT_EQ(shell.take_sso(), Strings{"code=abc&state=xyz"});
}

}  // namespace
