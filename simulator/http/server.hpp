#pragma once
// tarvel-core-sim's HTTP server: the API below "/api/v1" (JSON, CORS for the console's
// origins), the event stream, the simulator controls below "/__sim" (loopback peers with the
// control token only) and, when configured, the built console. Asynchronous on a few
// threads: an open event stream costs a socket and a little memory, not a thread.
//
// Every request must name this server in its Host header (see HostCheck) and be UTF-8
// where text is expected; bodies are JSON, declared as such. Every answer carries the
// security headers of security_headers.hpp.

#include <atomic>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simulator/faults/fault_injector.hpp"
#include "simulator/http/cors_policy.hpp"
#include "simulator/http/dispatcher.hpp"
#include "simulator/http/route_table.hpp"
#include "simulator/http/static_files.hpp"

namespace tarvel::sim {

struct ServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4200;
  int threads = 2;
  std::size_t body_limit = std::size_t{1024} * 1024;
  int heartbeat_ms = 15000;
  std::size_t stream_queue_limit = 2048;  // frames a slow stream may fall behind
  bool access_log = true;
  std::string control_token;                 // required in kControlTokenHeader below "/__sim"
  std::vector<std::string> host_names;       // accepted in Host besides localhost and the address
  std::size_t connections_per_client = 128;  // open connections per client IP address
  std::size_t streams_per_account = 32;      // open event streams per account
  std::string public_origin;  // of --public-url: the console may send requests there too
};

// The request header that carries the control token.
inline constexpr std::string_view kControlTokenHeader = "X-Tarvel-Control-Token";

struct ServerServices {
  const RouteTable& api_routes;
  const RouteTable& sim_routes;  // below "/__sim", for loopback peers with the control token
  Authenticator authenticate;
  // The caller a stream ticket was issued to (single-use); nothing when it is not valid.
  std::function<std::optional<Principal>(std::string_view ticket)> take_stream_ticket;
  // The event stream's scope check, the one the cluster's read routes make; nothing = allowed.
  std::function<std::optional<ServiceError>(const Principal&)> stream_access;
  // Calls back when the sign-in session ends (sign-out, a revoked sign-in).
  std::function<std::unique_ptr<Subscription>(const std::string& session_id,
                                              std::function<void()> on_end)>
      watch_session;
  EventHub& events;
  FaultInjector& faults;
  const CorsPolicy& cors;
  const StaticFiles* console = nullptr;
};

struct ServerCounters {
  std::atomic<std::uint64_t> requests{0};
  std::atomic<std::int64_t> open_streams{0};
  std::atomic<std::uint64_t> events_sent{0};
};

class Server {
 public:
  Server(ServerOptions options, ServerServices services);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds and starts accepting; answers the bound address ("http://127.0.0.1:4200").
  std::expected<std::string, std::string> listen();
  // Serves on the calling thread and options.threads - 1 more until stop().
  void run();
  // Safe from any thread and from a signal handler's completion.
  void stop();

  const ServerCounters& counters() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvel::sim
