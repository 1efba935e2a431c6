#pragma once

// Process entry of the desktop program: single instance, the main window on the embedded
// console, the bridge, the session watcher and the deep-link intake.
namespace tarvel::shell {

int run_application(int argc, char** argv);

}  // namespace tarvel::shell
