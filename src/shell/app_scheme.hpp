#pragma once

#include <webkit2/webkit2.h>

// Serves the embedded console under the program's own origin, tarvel-app://localhost.
namespace tarvel::shell {

// Registers the scheme on the context: secure (the console needs a secure context for Web
// Crypto) and CORS-enabled, answered from the embedded store. It is not registered as local:
// WebKit then refuses the page's own fetch() of its translation files.
void register_app_scheme(WebKitWebContext* context);

}  // namespace tarvel::shell
