#pragma once

#include <string_view>

// Decides what the web view does with a navigation. Only the program's own origin is ever loaded,
// so the bridge is only reachable from the console; web addresses go to the system browser
// (that is also how single sign-on leaves the window), everything else is refused.
namespace tarvel::shell {

enum class NavigationVerdict {
  load,          // the app origin, or about:blank (the empty document of a new frame)
  open_outside,  // an http(s) address: hand it to the system's default handler, keep the window
  download,  // data the console made (a blob: address of the app origin): save it, never show it
  refuse,    // any other scheme
};

// `uri` is the target as the web view reports it (already canonical). The web view does not say
// which frame navigates, so a foreign frame is treated like the window: it never loads inside.
NavigationVerdict judge_navigation(std::string_view uri);

// True when `uri` is a document of the program's own origin.
bool is_app_origin_uri(std::string_view uri);

// True for what the console itself offers to save: a blob: address of the app origin or a file
// of the app origin. Downloads from anywhere else are refused.
bool is_console_download_uri(std::string_view uri);

}  // namespace tarvel::shell
