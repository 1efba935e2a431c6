#pragma once
// The one rule for destinations inside the console that arrive from outside (an open link, a
// notification's target page): a path on the console's own origin, never an address that
// could lead the window elsewhere. The console applies the same rule before it navigates.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvel::deeplink {

// Longer paths are not links anyone copied; they are refused rather than carried around.
inline constexpr std::size_t kMaxInAppPathLength = 2048;

// True for "/" followed by anything but a second "/" or "\" (which would name another host),
// in valid UTF-8, without control characters (browsers strip them before parsing, so "/\t/x"
// would become "//x"), and at most kMaxInAppPathLength bytes long.
bool is_in_app_path(std::string_view path);

// The path itself when it is an in-app path, else "/".
std::string in_app_path_or_root(std::string_view path);

}  // namespace tarvel::deeplink
