#pragma once
// The few POSIX calls the portable tests use, for test programs built for Windows, where the
// C runtime names them differently. Forced into those programs by the build.

#include <windows.h>

#include <io.h>

#include <cstdlib>
#include <cstring>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (overwrite == 0 && std::getenv(name) != nullptr) {
    return 0;
  }
  return ::_putenv_s(name, value) == 0 ? 0 : -1;
}

inline int unsetenv(const char* name) {
  // An empty value removes the variable from the C runtime's environment.
  return ::_putenv_s(name, "") == 0 ? 0 : -1;
}

// Replaces the trailing "XXXXXX" of `pattern` and creates that directory.
inline char* mkdtemp(char* pattern) {
  const std::size_t length = std::strlen(pattern);
  if (length < 6) {
    return nullptr;
  }
  for (int attempt = 0; attempt < 100; ++attempt) {
    if (::_mktemp(pattern) == nullptr) {
      return nullptr;
    }
    if (::CreateDirectoryA(pattern, nullptr)) {
      return pattern;
    }
    std::memcpy(pattern + length - 6, "XXXXXX", 6);
  }
  return nullptr;
}
