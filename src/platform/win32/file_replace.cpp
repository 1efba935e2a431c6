#include "platform/file_replace.hpp"

#include <windows.h>

#include "platform/win32/win_text.hpp"

namespace tarvel::platform {
namespace {

// A program that opened the file without sharing deletion (a virus scanner, an indexer, a
// tool reading it with plain fopen) blocks its replacement or removal for a moment, so a
// few short retries follow. Returns the last error, ERROR_SUCCESS once `change` succeeded.
template <typename Change>
DWORD retry_while_shared(Change change) {
  constexpr int kAttempts = 20;
  DWORD err = ERROR_SUCCESS;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (change()) {
      return ERROR_SUCCESS;
    }
    err = ::GetLastError();
    if (err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED) {
      break;
    }
    ::Sleep(5);
  }
  return err;
}

}  // namespace

std::expected<void, std::string> replace_file(const std::filesystem::path& from,
                                              const std::filesystem::path& to) {
  // Write-through returns only once the move is on disk, the counterpart of syncing the
  // directory on Linux.
  const DWORD err = retry_while_shared([&] {
    return ::MoveFileExW(from.c_str(), to.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
  });
  if (err != ERROR_SUCCESS) {
    return std::unexpected(win32::failure(to, err));
  }
  return {};
}

std::expected<void, std::string> remove_file(const std::filesystem::path& file) {
  const DWORD err = retry_while_shared([&] { return ::DeleteFileW(file.c_str()) != 0; });
  if (err != ERROR_SUCCESS && err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) {
    return std::unexpected(win32::failure(file, err));
  }
  return {};
}

}  // namespace tarvel::platform
