#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

// WebKit's web processes run in a bubblewrap sandbox wherever the machine allows it. WebKit
// aborts when a sandbox it was asked for cannot be set up, so the machine is asked first; where
// it says no (no user namespaces, as in some containers, or bubblewrap missing) the program runs
// without the sandbox rather than not at all.
namespace tarvel::shell {

struct WebSandboxChoice {
  bool enabled = false;
  // Why not, when not enabled.
  std::string reason;
};

// Looks for bubblewrap and the D-Bus proxy where WebKit runs them and tries a sandbox like the
// one WebKit builds. Takes a few milliseconds.
WebSandboxChoice probe_web_sandbox();

// Before the context starts its first web process. The page module's directory is made
// readable inside the sandbox, since WebKit loads the module from there.
void apply_web_sandbox(WebKitWebContext* context, const WebSandboxChoice& choice,
                       const std::filesystem::path& page_module_directory);

}  // namespace tarvel::shell
