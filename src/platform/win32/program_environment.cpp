/*
 * Brings arguments, environment values and paths into the program as UTF-8 by asking the wide
 * Windows calls and converting through win_text. It also switches the standard streams to binary.
 * The functions share no state.
 */
#include "platform/program_environment.hpp"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cstdio>

#include "platform/win32/win_text.hpp"

namespace tarvel::platform {

// The parameters go unused because Windows passes them in the active code page, which can lose
// characters. The program name at index 0 is left out, and a failed split gives an empty list.
std::vector<std::string> program_arguments(int /*argc*/, char** /*argv*/) {
  std::vector<std::string> args;
  int count = 0;
  wchar_t** wide_args = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide_args == nullptr) {
    return args;
  }
  for (int i = 1; i < count; ++i) {
    args.push_back(win32::utf8(std::wstring_view(wide_args[i])));
  }
  ::LocalFree(wide_args);
  return args;
}

std::optional<std::string> environment_variable(const char* name) {
  const std::wstring wide_name = win32::wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    // 0 with no error is an empty value; 0 with an error, a variable that is not defined.
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                   static_cast<DWORD>(value.size()));
    if (length == 0) {
      return ::GetLastError() == ERROR_SUCCESS ? std::optional<std::string>("") : std::nullopt;
    }
    if (length < value.size()) {
      value.resize(length);
      return win32::utf8(std::wstring_view(value));
    }
    // A value of 300 units makes the first call return 301; the second, with 301 units of room,
    // returns 300 and the loop ends. It loops because the value may grow between calls.
    value.resize(length);  // the size needed, terminator included
  }
}

void use_binary_standard_streams() {
  // Text mode would turn \n into \r\n on output and take Ctrl-Z as the end of input.
  for (FILE* stream : {stdin, stdout, stderr}) {
    (void)::_setmode(::_fileno(stream), _O_BINARY);
  }
}

std::filesystem::path path_from_utf8(std::string_view text) {
  // Goes through UTF-16 because a path built from a narrow string would be read in the active code
  // page.
  return std::filesystem::path(win32::wide(text));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  return win32::utf8(path);
}

}  // namespace tarvel::platform
