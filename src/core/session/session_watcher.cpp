#include "core/session/session_watcher.hpp"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/session/session_change.hpp"
#include "core/session/session_file.hpp"
#include "platform/thread_name.hpp"

namespace tarvel::session {
namespace {

std::optional<Session> poll(const SessionWatcherOptions& options) {
  return read_session_file(SessionPaths(options.runtime_dir()));
}

// A lost event is not retried; the next change is reported against the new state, so the
// result only tells whether the sink took the event.
bool deliver(const SessionEventSink& sink, std::string_view event, std::string_view payload) {
  try {
    sink(event, payload);
    return true;
  } catch (...) {
    return false;
  }
}

void report(const SessionEventSink& sink, const SessionChange& change) {
  (void)deliver(sink, kSessionChangedEvent, "null");
  if (change.identity_changed) {
    const nlohmann::json key =
        change.new_key ? nlohmann::json(*change.new_key) : nlohmann::json(nullptr);
    (void)deliver(sink, kIdentityChangedEvent,
                  key.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  }
}

void watch(const std::stop_token& stop, const SessionWatcherOptions& options,
           std::optional<Session> previous) {
  platform::set_current_thread_name("tarvel-session-watch");
  std::mutex mutex;
  std::condition_variable_any wake;
  for (;;) {
    {
      std::unique_lock lock(mutex);
      // Returns early only when asked to stop.
      if (wake.wait_for(lock, stop, options.interval, [] { return false; }) ||
          stop.stop_requested()) {
        return;
      }
    }
    auto current = poll(options);
    if (const auto change = compare_sessions(previous, current)) {
      report(options.sink, *change);
    }
    previous = std::move(current);
  }
}

}  // namespace

SessionWatcher::SessionWatcher(SessionWatcherOptions options) {
  auto first = poll(options);
  try {
    thread_ = std::jthread([options = std::move(options), first = std::move(first)](
                               const std::stop_token& stop) { watch(stop, options, first); });
    running_ = true;
  } catch (const std::system_error&) {
    // Without a thread the program carries on; it only misses change events.
    running_ = false;
  }
}

SessionWatcher::~SessionWatcher() = default;

}  // namespace tarvel::session
