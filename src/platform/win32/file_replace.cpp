#include "platform/file_replace.hpp"

#include <windows.h>

#include "platform/win32/win_text.hpp"

namespace tarvel::platform {

std::expected<void, std::string> replace_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  // Write-through returns only once the move is on disk, the counterpart of syncing the
  // directory on Linux. A program that opened the target without sharing deletion (a virus
  // scanner, an indexer) blocks the replace for a moment, so a few short retries follow.
  constexpr int kAttempts = 20;
  DWORD err = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return {};
    }
    err = ::GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) {
      break;
    }
    ::Sleep(5);
  }
  return std::unexpected(win32::failure(to, err));
}

}  // namespace tarvel::platform
