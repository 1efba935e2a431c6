/*
 * Lets a WebKit automation session drive the program's existing window. allow_automation switches
 * the feature on for a context and waits for a session; each session that starts is given the
 * program's name and version and a handler that supplies the main view.
 */
#include "automation.hpp"

#include "logic/app_identity.hpp"

#include <string>

namespace tarvel::shell {
namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession* /*session*/, gpointer main_view) {
  // Hands back the existing view instead of creating one, so automation acts on the real page.
  return WEBKIT_WEB_VIEW(main_view);
}

void on_automation_started(WebKitWebContext* /*context*/, WebKitAutomationSession* session,
                           gpointer main_view) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(program_name).c_str());
  webkit_application_info_set_version(info, 0, 1, 1);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), main_view);
}

}  // namespace

bool automation_built_in() {
#ifdef TARVEL_ENABLE_AUTOMATION
  return true;
#else
  return false;
#endif
}

void allow_automation(WebKitWebContext* context, WebKitWebView* main_view) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The signal keeps a plain pointer without a reference, so main_view has to outlive the
  // connection.
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), main_view);
}

}  // namespace tarvel::shell
