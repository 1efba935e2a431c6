// tarvel-core-sim: the stand-in control plane. Wires the identity, platform and cluster
// services into one HTTP server and runs until SIGINT or SIGTERM.

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include <pthread.h>

#include "core/url/url.hpp"
#include "simulator/auth/auth_service.hpp"
#include "simulator/auth/return_origin.hpp"
#include "simulator/auth/stream_tickets.hpp"
#include "simulator/cluster/cluster_service.hpp"
#include "simulator/cluster/route_support.hpp"
#include "simulator/http/event_hub_impl.hpp"
#include "simulator/http/security_headers.hpp"
#include "simulator/http/server.hpp"
#include "simulator/platform/demo_notifications.hpp"
#include "simulator/platform/platform_routes.hpp"
#include "simulator/sim_controls.hpp"
#include "simulator/sim_options.hpp"

namespace sim = tarvel::sim;

namespace {

// Builds the services in dependency order on this stack frame, so those declared later may refer
// to earlier ones and are destroyed first. Returns 2 for an unusable setting, 1 when the server
// can't listen and 0 after a normal stop.
int run(const sim::SimOptions& options) {
  sim::Clock clock = sim::system_clock();

  // Optional only so that either branch below can fill it; past this block it always holds a
  // directory.
  std::optional<sim::AccountDirectory> accounts;
  if (options.accounts_file) {
    auto loaded = sim::AccountDirectory::from_file(*options.accounts_file);
    if (!loaded) {
      std::cerr << "tarvel-core-sim: " << loaded.error() << "\n";
      return 2;
    }
    accounts = std::move(*loaded);
  } else {
    accounts = sim::AccountDirectory::demo(options.demo_password);
  }

  // The option wins over the environment, and an empty variable counts as unset. The random
  // fallback changes with each run, so tokens signed before a restart don't verify after it.
  std::string secret;
  if (options.jwt_secret) {
    secret = *options.jwt_secret;
  } else if (const char* env = std::getenv("TARVEL_SIM_JWT_SECRET"); env != nullptr && *env != 0) {
    secret = env;
  } else {
    secret = sim::random_hex(32);
  }

  std::string control_token;
  // Goes false only for a generated token, so that a token supplied by the operator is not echoed
  // in the startup line.
  bool control_token_chosen = true;
  if (options.control_token) {
    control_token = *options.control_token;
  } else if (const char* env = std::getenv("TARVEL_SIM_CONTROL_TOKEN");
             env != nullptr && *env != 0) {
    control_token = env;
  } else {
    control_token = sim::random_hex(16);
    control_token_chosen = false;
  }
  std::vector<std::string> host_names;
  if (options.public_url) {
    auto url = tarvel::url::parse(*options.public_url);
    // Text can parse and still carry no host, as a bare path does, so both conditions are tested
    // before the host is used.
    if (!url || !url->host) {
      std::cerr << "tarvel-core-sim: --public-url " << *options.public_url
                << " is not an absolute address\n";
      return 2;
    }
    host_names.push_back(*url->host);
  }

  std::vector<std::string> origins = sim::CorsPolicy::default_origins();
  origins.insert(origins.end(), options.extra_origins.begin(), options.extra_origins.end());
  sim::CorsPolicy cors(origins);

  std::optional<sim::StaticFiles> console;
  if (options.console_dir) {
    // The error_code overload turns a failed lookup into false, so the user gets the message below
    // instead of an exception.
    std::error_code error;
    if (!std::filesystem::is_directory(*options.console_dir, error)) {
      std::cerr << "tarvel-core-sim: --console-dir " << *options.console_dir
                << " is not a directory\n";
      return 2;
    }
    console.emplace(*options.console_dir);
  }

  sim::InProcessEventHub hub;
  sim::FaultInjector faults(options.faults, options.seed);
  sim::TokenService tokens(*accounts, sim::JwtSigner(secret), {options.access_token_ttl_s}, clock);
  sim::NotificationPreferences preferences;
  sim::NotificationCenter notifications(
      [&accounts](const std::string& org) { return accounts->user_ids_of_org(org); },
      [&accounts](const std::string& user_id) {
        const sim::Account* account = accounts->account_by_id(user_id);
        // A user id without an account counts as one that may not read the cluster.
        return account != nullptr && sim::reads_cluster(account->scopes);
      },
      preferences, clock);
  // Subscribes before cluster.start(), so events from the start of the simulation can become
  // notifications. The hub is declared earlier and therefore outlives the subscriber.
  notifications.attach(hub);
  sim::BrowserBinaries binaries(clock);

  // Both tables go to the server before they are complete. The auth and cluster routes need the
  // address found by listen(), and the controls need the server itself, so these are registered
  // further down but before run().
  sim::RouteTable api_routes;
  sim::RouteTable sim_routes;
  sim::register_notification_routes(api_routes, notifications, preferences);
  sim::register_browser_binary_routes(api_routes, binaries);

  // No missing scope means no refusal; otherwise the reason becomes a 403. The ticket route and
  // the server share this check, so both apply the same rule.
  auto stream_access = [](const sim::Principal& principal) -> std::optional<sim::ServiceError> {
    auto refusal = sim::cluster::missing_scope(sim::cluster::Need::Read, principal);
    return refusal ? std::optional(sim::ServiceError{403, *refusal, "FORBIDDEN"}) : std::nullopt;
  };
  sim::StreamTickets stream_tickets(clock);
  stream_tickets.register_route(api_routes, stream_access);
  // The heartbeat is passed in milliseconds: 15 seconds become 15000. The console pointer is null
  // without --console-dir, and otherwise points at an object that outlives the server.
  sim::Server server(
      {options.host, options.port, options.threads, options.body_limit,
       options.heartbeat_seconds * 1000, 2048, options.access_log, control_token, host_names,
       options.connections_per_client, options.streams_per_account,
       options.public_url ? sim::origin_of(*options.public_url) : ""},
      {api_routes, sim_routes,
       [&tokens](const auto& headers) { return tokens.authenticate(headers); },
       [&stream_tickets](std::string_view ticket) { return stream_tickets.take(ticket); },
       stream_access,
       [&tokens](const std::string& session, std::function<void()> on_end) {
         return tokens.watch_session(session, std::move(on_end));
       },
       hub, faults, cors, console ? &*console : nullptr});
  auto address = server.listen();
  if (!address) {
    std::cerr << "tarvel-core-sim: " << address.error() << "\n";
    return 1;
  }
  // Without a configured public URL, links are built on the address actually bound.
  std::string public_url = options.public_url.value_or(*address);
  // The SSO pages send the browser back only to where this simulator serves the console.
  sim::CorsPolicy console_origins(
      sim::console_origins(*address, options.public_url, options.extra_origins));
  sim::AuthService auth(*accounts, tokens, console_origins, faults, hub, clock);
  auth.register_routes(api_routes);

  std::vector<std::string> org_ids;
  for (const auto& company : accounts->companies()) {
    org_ids.push_back(company.org_id);
  }
  sim::ClusterService cluster(
      {options.scenario, options.seed, options.speed, org_ids, public_url, options.nodes}, hub);
  cluster.register_routes(api_routes);
  auto cluster_control = [&cluster](const nlohmann::json& request) {
    return cluster.control(request);
  };
  sim::register_sim_controls(
      sim_routes, {faults, auth, hub, cluster_control,
                   [&server]() -> const sim::ServerCounters& { return server.counters(); }});
  // The "empty" scenario starts with neither notifications nor releases. For the others, seeding
  // is finished before run().
  if (options.scenario != "empty") {
    sim::seed_demo_notifications(notifications, *accounts, clock());
    binaries.seed_demo(public_url);
  }

  // Signals are taken by one thread with sigtimedwait, never by the server's threads.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  // Threads inherit the mask of their creator, so this must precede the signal thread,
  // cluster.start() and server.run(). In a thread without the mask, SIGINT would end the process
  // by default instead of staying pending for sigtimedwait.
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Its destructor asks it to stop and joins it, on every way out of this function.
  std::jthread signal_waiter([&server, stop_signals](const std::stop_token& stop) {
    // 200 ms bounds each wait, so a stop request from the destructor is noticed within about that
    // time even if no signal arrives.
    const timespec tick{0, 200'000'000};
    while (!stop.stop_requested()) {
      // A positive result is the signal number; a timeout or an interrupted wait gives -1 and
      // loops again.
      if (sigtimedwait(&stop_signals, nullptr, &tick) > 0) {
        server.stop();
        return;
      }
    }
  });

  bool loopback =
      options.host == "localhost" || options.host.starts_with("127.") || options.host == "::1";
  // Only a warning: startup continues, for example on 0.0.0.0.
  if (!loopback) {
    std::cerr << "tarvel-core-sim: listening on a non-loopback address; anyone who can reach "
              << options.host << " can sign in with the demo accounts\n";
  }
  cluster.start();
  // The controls need the token; one chosen at random is shown here, to whoever started us.
  std::cout << "tarvel-core-sim listening on " << *address
            << (control_token_chosen ? "" : " (control token " + control_token + ")") << std::endl;
  // Holds this thread until the server stops, normally through server.stop() in the signal thread;
  // only then is the cluster stopped.
  server.run();
  cluster.stop();
  std::cout << "tarvel-core-sim stopped" << std::endl;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  auto options = sim::parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (!options) {
    std::cerr << "tarvel-core-sim: " << options.error() << "\n";
    return 2;
  }
  if (options->help) {
    std::cout << sim::usage_text();
    return 0;
  }
  // Setup can throw, for example when fs::canonical fails in StaticFiles. Caught here, the failure
  // becomes one line on stderr and exit code 1.
  try {
    return run(*options);
  } catch (const std::exception& error) {
    std::cerr << "tarvel-core-sim: " << error.what() << "\n";
    return 1;
  }
}
