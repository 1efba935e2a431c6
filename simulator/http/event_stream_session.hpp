#pragma once
// One open event stream: the organisation's events from the hub, heartbeats in between,
// until the client goes away, the server stops, its access token expires, its sign-in ends,
// or a drop fault ends it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

struct ServerCounters;

struct EventStreamParams {
  std::string org_id;
  int heartbeat_ms = 15000;
  std::size_t queue_limit = 2048;
  std::int64_t drop_after_ms = 0;  // 0 = never; the sooner of a drop fault and the token's expiry
  // Subscribes the callback to the end of the stream's sign-in; empty = never ends early.
  std::function<std::unique_ptr<Subscription>(std::function<void()>)> watch_sign_in;
};

// `head` is the response header, already serialised; the stream is written close-delimited.
boost::asio::awaitable<void> run_event_stream(std::shared_ptr<boost::beast::tcp_stream> stream,
                                              std::string head, EventStreamParams params,
                                              EventHub& events, ServerCounters& counters);

}  // namespace tarvel::sim
