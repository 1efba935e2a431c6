#include "simulator/http/event_stream_session.hpp"

#include <algorithm>
#include <chrono>
#include <deque>
#include <mutex>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include "simulator/http/awaitable_result.hpp"
#include "simulator/http/event_stream_format.hpp"
#include "simulator/http/server.hpp"

namespace tarvel::sim {
namespace asio = boost::asio;
namespace beast = boost::beast;
using SteadyClock = std::chrono::steady_clock;

namespace {

// Shared between the stream's coroutine (on the connection's strand) and the hub's
// publishing threads.
struct StreamState {
  explicit StreamState(const asio::any_io_executor& executor) : wake(executor) {}

  std::mutex mutex;
  std::deque<std::string> frames;
  bool overflowed = false;
  bool signed_out = false;
  bool wake_posted = false;
  bool closed = false;  // strand only
  asio::steady_timer wake;
};

// Wakes the stream's coroutine from any thread; at most one wake is in flight.
void post_wake(const std::shared_ptr<StreamState>& state) {
  asio::post(state->wake.get_executor(), [state] {
    {
      std::lock_guard lock(state->mutex);
      state->wake_posted = false;
    }
    state->wake.cancel();
  });
}

// Changes the state under its mutex from any thread and wakes the coroutine to look at it.
template <typename Change>
void change_and_wake(const std::shared_ptr<StreamState>& state, Change change) {
  bool post = false;
  {
    std::lock_guard lock(state->mutex);
    change(*state);
    post = !state->wake_posted;
    state->wake_posted = true;
  }
  if (post) {
    post_wake(state);
  }
}

// The client never sends anything on a stream; a finished read means it went away.
asio::awaitable<void> watch_for_close(std::shared_ptr<beast::tcp_stream> stream,
                                      std::shared_ptr<StreamState> state) {
  std::array<char, 512> sink{};
  while (true) {
    auto [error, n] = co_await stream->socket().async_read_some(asio::buffer(sink), kAwait);
    if (error) {
      break;
    }
  }
  state->closed = true;
  state->wake.cancel();
}

}  // namespace

asio::awaitable<void> run_event_stream(std::shared_ptr<beast::tcp_stream> stream, std::string head,
                                       EventStreamParams params, EventHub& events,
                                       ServerCounters& counters) {
  auto executor = stream->get_executor();  // the connection's strand, which runs this coroutine
  auto state = std::make_shared<StreamState>(executor);
  std::weak_ptr<StreamState> weak = state;
  auto subscription = events.subscribe(
      [weak, org = params.org_id, limit = params.queue_limit](const ClusterEvent& event) {
        if (event.org_id != org || !is_stream_event(event.type)) {
          return;
        }
        if (auto target = weak.lock()) {
          change_and_wake(target, [&](StreamState& s) {
            if (s.frames.size() >= limit) {
              s.overflowed = true;
            } else {
              s.frames.push_back(event_frame(event));
            }
          });
        }
      });

  std::unique_ptr<Subscription> sign_in;
  if (params.watch_sign_in) {
    sign_in = params.watch_sign_in([weak] {
      if (auto target = weak.lock()) {
        change_and_wake(target, [](StreamState& s) { s.signed_out = true; });
      }
    });
  }

  counters.open_streams.fetch_add(1);
  stream->expires_never();
  asio::co_spawn(executor, watch_for_close(stream, state), asio::detached);

  auto heartbeat = std::chrono::milliseconds(params.heartbeat_ms);
  auto next_heartbeat = SteadyClock::now() + heartbeat;
  auto drop_at = params.drop_after_ms > 0
                     ? SteadyClock::now() + std::chrono::milliseconds(params.drop_after_ms)
                     : SteadyClock::time_point::max();
  std::string out = std::move(head) + stream_preamble();

  while (!state->closed) {
    std::size_t sent_events = 0;
    {
      std::lock_guard lock(state->mutex);
      if (state->overflowed || state->signed_out) {
        // A client this far behind reconnects and reloads (no replay); a signed-out one is
        // refused when it tries.
        break;
      }
      sent_events = state->frames.size();
      while (!state->frames.empty()) {
        out += state->frames.front();
        state->frames.pop_front();
      }
    }
    auto now = SteadyClock::now();
    if (now >= drop_at) {
      break;
    }
    if (out.empty() && now >= next_heartbeat) {
      out = heartbeat_frame();
    }
    if (out.empty()) {
      state->wake.expires_at(std::min(next_heartbeat, drop_at));
      co_await state->wake.async_wait(kAwait);
      continue;
    }
    // A client that stops reading is given up after a while instead of holding memory.
    stream->expires_after(std::chrono::seconds(30));
    auto [error, n] = co_await asio::async_write(*stream, asio::buffer(out), kAwait);
    stream->expires_never();
    if (error) {
      break;
    }
    counters.events_sent.fetch_add(sent_events);
    out.clear();
    next_heartbeat = SteadyClock::now() + heartbeat;
  }

  sign_in.reset();
  subscription.reset();
  counters.open_streams.fetch_sub(1);
  beast::error_code ignored;
  stream->socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
  stream->socket().close(ignored);
}

}  // namespace tarvel::sim
