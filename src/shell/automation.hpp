#pragma once

#include <webkit2/webkit2.h>

// Lets a WebDriver client (the desktop tests) drive the main window when the program runs
// with --automation. Without that option the context refuses automation.
namespace tarvel::shell {

// `main_view` is the view sessions drive; it must have been created as controlled by
// automation and outlive the context.
void allow_automation(WebKitWebContext* context, WebKitWebView* main_view);

}  // namespace tarvel::shell
