#include "navigation_guard.hpp"

#include "logic/navigation_policy.hpp"
#include "logic/system_browser.hpp"

#include <iostream>
#include <string>

namespace tarvel::shell {
namespace {

gboolean on_decide_policy(WebKitWebView* /*view*/, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer /*user_data*/) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;  // responses keep WebKit's default handling (downloads included)
  }
  auto* navigation_decision = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(navigation_decision);
  const char* raw_uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string uri = raw_uri != nullptr ? raw_uri : "";
  const auto verdict = judge_navigation(uri);
  if (verdict == NavigationVerdict::load && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  // The console's own data (an exported log) is saved, wherever the page points at it; it is
  // never shown in a window, where it would be a document without the console.
  if (verdict == NavigationVerdict::download) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  if (verdict == NavigationVerdict::open_outside) {
    if (auto opened = open_in_system_browser(uri); !opened) {
      std::cerr << "[navigation] " << opened.error() << '\n';
    }
  }
  return TRUE;
}

}  // namespace

void install_navigation_guard(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace tarvel::shell
