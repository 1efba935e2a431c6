#pragma once

#include <expected>
#include <string>
#include <string_view>

// Addresses the program hands to the system's default handler: web addresses only, so that no
// page can make the desktop open files, run handlers of other schemes or re-enter this program.
namespace tarvel::shell {

// Returns the address unchanged when it may be opened, else the text that explains the refusal.
std::expected<std::string, std::string> check_external_url(std::string_view url);

}  // namespace tarvel::shell
