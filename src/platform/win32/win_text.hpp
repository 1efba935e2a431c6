#pragma once
// Text at the Win32 boundary: the system speaks UTF-16, the rest of the program UTF-8.

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::platform::win32 {

std::string utf8(std::wstring_view text);
std::wstring wide(std::string_view text);

// A path as UTF-8, for messages.
std::string utf8(const std::filesystem::path& path);

// The system's description of an error code, as UTF-8 without the trailing line break.
std::string error_text(DWORD code);

// "<path>: <description>".
std::string failure(const std::filesystem::path& path, DWORD code);

}  // namespace tarvel::platform::win32
