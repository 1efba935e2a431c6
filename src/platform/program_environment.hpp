#pragma once
// What a program is started with: its arguments and environment, as UTF-8 inside the program
// whatever the system speaks at its boundary, and its standard streams.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::platform {

// The arguments after the program's name. Windows hands main() its arguments in the ANSI code
// page, which loses every character outside it, so there they come from the wide command line.
std::vector<std::string> program_arguments(int argc, char** argv);

// The value of an environment variable, or nullopt when it is not defined (an empty value is
// defined). Read from the wide environment on Windows.
std::optional<std::string> environment_variable(const char* name);

// Standard input, output and error carry bytes unchanged; Windows would otherwise turn each
// "\n" into "\r\n" and stop reading at a Ctrl-Z byte.
void use_binary_standard_streams();

// A path from UTF-8 text and back; on Linux the bytes as they are.
std::filesystem::path path_from_utf8(std::string_view text);
std::string path_to_utf8(const std::filesystem::path& path);

}  // namespace tarvel::platform
