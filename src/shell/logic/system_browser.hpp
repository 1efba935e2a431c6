#pragma once

#include <expected>
#include <string>
#include <string_view>

// Opens web addresses with the desktop's default handler (the system browser).
namespace tarvel::shell {

// Refuses anything but http and https; otherwise launches the default handler for the address.
std::expected<void, std::string> open_in_system_browser(std::string_view url);

}  // namespace tarvel::shell
