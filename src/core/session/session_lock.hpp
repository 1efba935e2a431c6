#pragma once
// The inter-process lock that serialises every writer of the session runtime directory.

#include <chrono>
#include <filesystem>
#include <optional>

#include "platform/file_lock.hpp"
#include "platform/private_directory.hpp"

namespace tarvel::session {

// Holds the exclusive lock on "tarvel-session.lock", released when destroyed (so every path
// out of a command lets it go), and the runtime directory the lock was taken in. The holder
// reaches every file through that directory, checked when it was opened.
struct SessionLock {
  platform::PrivateDirectory dir;
  platform::FileLock lock;
};

// Tries to take the lock until `budget` has passed, sleeping `retry_step` between
// attempts. Each attempt also creates the directory and opens and checks it, so a missing,
// unusable or untrusted directory shows as busy like a lock held elsewhere. nullopt means busy.
std::optional<SessionLock> acquire_session_lock(const std::filesystem::path& runtime_dir,
                                                std::chrono::milliseconds budget,
                                                std::chrono::milliseconds retry_step);

}  // namespace tarvel::session
