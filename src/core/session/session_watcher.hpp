#pragma once
// Background poll of the session file that tells the console when the stored session or
// the signed-in identity changed, whoever changed it (this program included).
//
// Use:
//   SessionWatcher watcher({.runtime_dir = session_runtime_dir,
//                           .interval = kSessionPollInterval,
//                           .sink = [](std::string_view event, std::string_view payload) {
//                             /* broadcast `event` with the JSON text `payload` */ }});
// The desktop program keeps the watcher for the whole life of the process. Per change the
// sink receives, in this order and on the watcher's thread:
//   "tarvel-session-changed"  with payload null
//   "tarvel-identity-changed" with the new effective user key as a JSON string, or null
//                             when no session is readable any more (only when the
//                             identity changed)
// The watcher only reads the file; it takes no lock and ignores the logout marker.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>
#include <thread>

#include "core/session/session_paths.hpp"

namespace tarvel::session {

inline constexpr std::string_view kSessionChangedEvent = "tarvel-session-changed";
inline constexpr std::string_view kIdentityChangedEvent = "tarvel-identity-changed";
inline constexpr std::chrono::milliseconds kSessionPollInterval{2000};

// Receives one event: its name and its payload as JSON text. Must be safe to call from
// the watcher's thread; exceptions it throws are swallowed.
using SessionEventSink =
    std::function<void(std::string_view event_name, std::string_view json_payload)>;

struct SessionWatcherOptions {
  // Resolved at every poll, like every other use of the runtime directory.
  std::function<std::filesystem::path()> runtime_dir = session_runtime_dir;
  // Pause between the end of one poll and the start of the next.
  std::chrono::milliseconds interval = kSessionPollInterval;
  SessionEventSink sink;
};

class SessionWatcher {
 public:
  // Reads the first snapshot, so a session present now raises no event, then starts the
  // thread "tarvel-session-watch" and returns. If the thread cannot be created the
  // watcher stays idle and says so through running().
  explicit SessionWatcher(SessionWatcherOptions options);
  // Stops the poll and waits for the thread, at most one poll.
  ~SessionWatcher();

  SessionWatcher(const SessionWatcher&) = delete;
  SessionWatcher& operator=(const SessionWatcher&) = delete;

  bool running() const { return running_; }

 private:
  std::jthread thread_;
  bool running_ = false;
};

}  // namespace tarvel::session
