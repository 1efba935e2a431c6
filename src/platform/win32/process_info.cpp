#include "platform/process_info.hpp"

#include <windows.h>

#include <string>

namespace tarvel::platform {

std::uint32_t process_id() {
  return static_cast<std::uint32_t>(::GetCurrentProcessId());
}

bool process_exists(std::uint32_t pid) {
  if (pid == 0) {
    return false;
  }
  HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
  if (process == nullptr) {
    // Refused means it is there but guarded; an invalid parameter means no such process.
    return ::GetLastError() == ERROR_ACCESS_DENIED;
  }
  // A handle can outlive the process it names; only one that has not ended counts.
  const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
  ::CloseHandle(process);
  return running;
}

std::optional<std::filesystem::path> executable_path() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      return std::nullopt;
    }
    // A full buffer means the name may have been cut; long paths reach 32767 units.
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 32768) {
      return std::nullopt;
    }
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace tarvel::platform
