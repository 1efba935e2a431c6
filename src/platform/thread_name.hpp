#pragma once
// Names the calling thread so it can be told apart in debuggers and process listings.

#include <string>
#include <string_view>

namespace tarvel::platform {

// Sets the calling thread's name. Linux keeps at most 15 bytes, so longer names are cut
// to that; nothing is reported when the system refuses.
void set_current_thread_name(std::string_view name);

// The calling thread's name, empty when unknown.
std::string current_thread_name();

}  // namespace tarvel::platform
