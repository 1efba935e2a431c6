#include "platform/file_lock.hpp"

#include <windows.h>

#include <utility>

#include "platform/win32/win_files.hpp"
#include "platform/win32/win_text.hpp"

namespace tarvel::platform {

std::expected<FileLock, std::string> FileLock::try_lock(const std::filesystem::path& file) {
  win32::PrivateAccess access(win32::PrivateAccess::Kind::file);
  if (!access.ok()) {
    return std::unexpected(win32::failure(file, access.error()));
  }
  auto opened =
      win32::open_regular(file, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, access.attributes());
  if (!opened) {
    return std::unexpected(opened.error().text);
  }
  // Byte-range locks belong to the handle: a second handle in the same process conflicts,
  // and the system drops the lock when its process ends. Whole file = every possible offset.
  OVERLAPPED whole{};
  if (!::LockFileEx(opened->handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                    MAXDWORD, MAXDWORD, &whole)) {
    const DWORD err = ::GetLastError();
    ::CloseHandle(opened->handle);
    return std::unexpected(win32::failure(file, err));
  }
  return FileLock(opened->handle);
}

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(other.handle_), held_(std::exchange(other.held_, false)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = other.handle_;
    held_ = std::exchange(other.held_, false);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

void FileLock::release() noexcept {
  if (!held_) {
    return;
  }
  held_ = false;
  // Windows documents that a lock left at close is freed only "eventually"; unlocking first
  // makes it free for the next holder at once.
  OVERLAPPED whole{};
  (void)::UnlockFileEx(handle_, 0, MAXDWORD, MAXDWORD, &whole);
  (void)::CloseHandle(handle_);
}

}  // namespace tarvel::platform
