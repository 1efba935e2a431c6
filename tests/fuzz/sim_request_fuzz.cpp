// The simulator's request handling from raw bytes to the answer: the real server, wired as
// tarvel-core-sim wires it, listens on a loopback port of this process; each input is sent
// on a fresh connection as it is. The server must answer or close, and keep serving.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>
#include <utility>

#include "fuzz_support.hpp"
#include "simulator/auth/auth_service.hpp"
#include "simulator/auth/stream_tickets.hpp"
#include "simulator/http/event_hub_impl.hpp"
#include "simulator/http/server.hpp"
#include "simulator/platform/platform_routes.hpp"

namespace {

namespace fs = std::filesystem;
namespace sim = tarvel::sim;

// The identity and platform services behind one server on 127.0.0.1 with a free port,
// serving a small console directory; runs on its own thread for the life of the process.
struct Simulator {
  fs::path console_dir =
      fs::temp_directory_path() / ("tarvel-request-fuzz-" + std::to_string(::getpid()));
  sim::Clock clock = sim::system_clock();
  sim::AccountDirectory accounts = sim::AccountDirectory::demo("tarvel-demo");
  sim::CorsPolicy cors{sim::CorsPolicy::default_origins()};
  sim::InProcessEventHub hub;
  sim::FaultInjector faults{{}, 1};
  sim::TokenService tokens{accounts, sim::JwtSigner("fuzz-secret"), {900}, clock};
  sim::AuthService auth{accounts, tokens, cors, faults, hub, clock};
  sim::StreamTickets stream_tickets{clock};
  sim::NotificationPreferences preferences;
  sim::NotificationCenter notifications{
      [this](const std::string& org) { return accounts.user_ids_of_org(org); },
      [](const std::string&) { return true; }, preferences, clock};
  sim::BrowserBinaries binaries{clock};
  sim::RouteTable api_routes;
  sim::RouteTable sim_routes;
  std::optional<sim::StaticFiles> console;
  std::optional<sim::Server> server;
  std::uint16_t port = 0;
  std::thread runner;

  Simulator() {
    fs::create_directories(console_dir / "assets");
    std::ofstream(console_dir / "index.html") << "<!doctype html>";
    std::ofstream(console_dir / "assets" / "app.js") << "1";
    console.emplace(console_dir);
    notifications.attach(hub);
    auth.register_routes(api_routes);
    sim::register_notification_routes(api_routes, notifications, preferences);
    sim::register_browser_binary_routes(api_routes, binaries);
    sim::ServerOptions options;
    options.port = 0;
    options.threads = 1;
    options.body_limit = std::size_t{64} * 1024;
    options.heartbeat_ms = 1000;
    options.access_log = false;
    options.control_token = "fuzz-control";
    server.emplace(
        std::move(options),
        sim::ServerServices{
            api_routes, sim_routes,
            [this](const auto& headers) { return tokens.authenticate(headers); },
            [this](std::string_view ticket) { return stream_tickets.take(ticket); },
            [](const sim::Principal&) -> std::optional<sim::ServiceError> { return std::nullopt; },
            [this](const std::string& session, std::function<void()> on_end) {
              return tokens.watch_session(session, std::move(on_end));
            },
            hub, faults, cors, &*console});
    const auto address = server->listen();
    tarvel::fuzz::require(address.has_value(), "the simulator listens");
    port = static_cast<std::uint16_t>(std::stoi(address->substr(address->rfind(':') + 1)));
    runner = std::thread([this] { server->run(); });
  }
  ~Simulator() {
    server->stop();
    runner.join();
    std::error_code ignored;
    fs::remove_all(console_dir, ignored);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;
};

// Sends `bytes`, closes the sending side and reads until the server closes (or 2 s pass,
// for an event stream that stays open). Returns what came back.
std::string exchange(std::uint16_t port, std::string_view bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  tarvel::fuzz::require(fd >= 0, "a socket opens");
  const timeval timeout{2, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  tarvel::fuzz::require(
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0,
      "the simulator still accepts connections");
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      break;  // the server may refuse early (413, 400) and stop reading
    }
    sent += static_cast<std::size_t>(n);
  }
  ::shutdown(fd, SHUT_WR);
  std::string answer;
  char buffer[8192];
  while (answer.size() < 256 * 1024) {
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      break;
    }
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Simulator simulator;
  const std::string answer = exchange(simulator.port, tarvel::fuzz::as_text(data, size));
  tarvel::fuzz::require(answer.empty() || answer.starts_with("HTTP/1."),
                        "the server answers in HTTP/1 or closes");
  return 0;
}
