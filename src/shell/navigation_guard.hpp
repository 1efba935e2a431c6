#pragma once

#include <webkit2/webkit2.h>

// Keeps every web view on the app origin: web addresses open in the system browser (single
// sign-on included, whose result returns by deep link), anything else is refused.
namespace tarvel::shell {

void install_navigation_guard(WebKitWebView* view);

}  // namespace tarvel::shell
