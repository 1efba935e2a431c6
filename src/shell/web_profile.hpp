#pragma once

#include <webkit2/webkit2.h>

// The web context every window of the program shares: one persistent store of cookies, local
// and session storage under the user's data directory, and the app origin's scheme.
namespace tarvel::shell {

// Caller owns the returned context.
WebKitWebContext* create_web_context();

}  // namespace tarvel::shell
