#include "platform/user_dirs.hpp"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace tarvel::platform {

std::optional<std::filesystem::path> home_directory() {
  // The profile folder as the shell knows it (the same for every program of the user, and it
  // may hold non-ASCII characters, hence the wide call).
  wchar_t* folder = nullptr;
  std::optional<std::filesystem::path> home;
  if (SUCCEEDED(::SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &folder)) &&
      folder != nullptr && *folder != L'\0') {
    home = std::filesystem::path(folder);
  }
  ::CoTaskMemFree(folder);
  return home;
}

}  // namespace tarvel::platform
