#pragma once

#include "logic/compositing_choice.hpp"

#include <webkit2/webkit2.h>

// Applies the program's choice of compositing to WebKit (see logic/compositing_choice.hpp).
namespace tarvel::shell {

// Looks at the machine and the environment; call before GTK opens the display, since it may
// clear WebKit's own variable for an explicit --compositing=on and sets the variables that go with
// painting in software.
CompositingChoice decide_compositing(CompositingRequest request);

void apply_compositing(WebKitSettings* settings, const CompositingChoice& choice);

}  // namespace tarvel::shell
