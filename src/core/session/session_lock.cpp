#include "core/session/session_lock.hpp"

#include <thread>

#include "core/session/session_paths.hpp"
#include "platform/private_file.hpp"

namespace tarvel::session {

std::optional<SessionLock> acquire_session_lock(const std::filesystem::path& runtime_dir,
                                                std::chrono::milliseconds budget,
                                                std::chrono::milliseconds retry_step) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  const SessionPaths paths(runtime_dir);
  for (;;) {
    // The reason an attempt failed does not matter to the caller: all of them mean "not
    // now", and the next attempt may succeed.
    if (platform::create_private_directories(paths.dir)) {
      if (auto lock = platform::FileLock::try_lock(paths.lock_file)) {
        return std::move(*lock);
      }
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return std::nullopt;
    }
    std::this_thread::sleep_for(retry_step);
  }
}

}  // namespace tarvel::session
