#pragma once

#include <webkit2/webkit2.h>

// Saves what the console offers for download (an exported log, for one) in the user's download
// folder: XDG's, else ~/Downloads. Only the console's own data is saved; any other download is
// cancelled.
namespace tarvel::shell {

void handle_downloads(WebKitWebContext* context);

}  // namespace tarvel::shell
