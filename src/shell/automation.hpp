#pragma once

#include <webkit2/webkit2.h>

// Lets a WebDriver client (the desktop tests) drive the main window when the program runs
// with --automation. Only builds made for those tests accept the option (TARVEL_ENABLE_AUTOMATION
// at configure time): a driven window answers whoever connects to the driver, so the program
// people run never offers it. Without the option the context refuses automation.
namespace tarvel::shell {

// Whether this build accepts --automation.
bool automation_built_in();

// `main_view` is the view sessions drive; it must have been created as controlled by
// automation and outlive the context.
void allow_automation(WebKitWebContext* context, WebKitWebView* main_view);

}  // namespace tarvel::shell
