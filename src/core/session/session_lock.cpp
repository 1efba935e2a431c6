#include "core/session/session_lock.hpp"

#include <thread>

#include "core/session/session_paths.hpp"
#include "platform/private_file.hpp"

namespace tarvel::session {

std::optional<SessionLock> acquire_session_lock(const std::filesystem::path& runtime_dir,
                                                std::chrono::milliseconds budget,
                                                std::chrono::milliseconds retry_step) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  for (;;) {
    // The reason an attempt failed does not matter to the caller: all of them mean "not
    // now", and the next attempt may succeed.
    if (platform::create_private_directories(runtime_dir)) {
      if (auto dir = platform::PrivateDirectory::open(runtime_dir)) {
        if (auto lock = dir->try_lock(kLockFileName)) {
          return SessionLock{std::move(*dir), std::move(*lock)};
        }
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(retry_step);
  }
}

}  // namespace tarvel::session
