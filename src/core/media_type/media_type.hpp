#pragma once
// Content-Type of the console's files, for every program that serves them (the desktop
// program's app origin and the simulator's console directory).

#include <string_view>

namespace tarvel::media {

// Chosen by the file name's extension, in any letter case; unknown types are served as bytes.
std::string_view content_type_for(std::string_view file_name);

}  // namespace tarvel::media
