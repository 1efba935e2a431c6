/*
 * Turns command-line arguments into SimOptions, or into one message about the first problem found.
 * Each option that takes a value has an entry in a table of setters, which check the text and
 * store it; flags without a value are handled in the loop itself. Rules that involve two options
 * are checked after the loop, when all values are known. The help text is kept here by hand, apart
 * from the table.
 */
#include "simulator/sim_options.hpp"

#include <charconv>
#include <functional>
#include <map>

#include "simulator/cluster/cluster_limits.hpp"

namespace tarvel::sim {
namespace {

// Reads a whole number and accepts both limits themselves. The text must be used up completely, so
// "12x", " 5" and "+5" are refused. A value that does not fit Number, such as 70000 for a 16-bit
// port, already fails in from_chars and gets the same message as one outside the limits.
template <typename Number>
std::expected<Number, std::string> number(const std::string& flag, const std::string& text,
                                          Number min, Number max) {
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
      value > max) {
    return std::unexpected(flag + ": expected a number from " + std::to_string(min) + " to " +
                           std::to_string(max) + ", got \"" + text + "\"");
  }
  return value;
}

}  // namespace

// Defaults and limits are written out as plain text, so a change to SimOptions, a range below or
// the cluster limits has to be repeated here.
const char* usage_text() {
  return R"(tarvel-core-sim — stand-in control-plane server with a simulated cluster

Serving:
  --host ADDR              IP address to listen on (default 127.0.0.1; "localhost" allowed)
  --port N                 port (default 4200; 0 picks a free one and prints it)
  --threads N              I/O threads (default 2)
  --allow-origin ORIGIN    admit another browser origin with credentials (repeatable);
                           always admitted: tarvel-app://localhost, http://localhost:4200,
                           http://127.0.0.1:4200
  --console-dir DIR        also serve the built console (e.g. console/dist) at "/"
  --public-url URL         address the simulator is reached at (default: the listening one)
  --heartbeat-seconds N    event-stream heartbeat interval (default 15)
  --body-limit BYTES       largest request body (default 1048576)
  --no-access-log          do not log requests to standard error
  --max-connections-per-client N
                           open connections one client address may hold (default 128)
  --max-streams-per-account N
                           open event streams one account may hold (default 32)
Controls (below /__sim, loopback only, with the X-Tarvel-Control-Token header):
  --control-token T        the token they need (or TARVEL_SIM_CONTROL_TOKEN, which other
                           users cannot read from the process list; default random, printed
                           on the start-up line)
Identity:
  --jwt-secret S           HS256 signing secret (or TARVEL_SIM_JWT_SECRET; default random)
  --access-token-ttl SEC   access-token lifetime (default 900)
  --demo-password P        password of every demo account (default tarvel-demo)
  --accounts FILE          load companies and accounts from a JSON file instead
Cluster:
  --scenario NAME          demo (default), empty or large
  --nodes N                the scenario starts with N nodes instead of its own number
                           (demo 8, large 1000; at most 10000)
  --seed N                 random seed (default 1)
  --speed X                simulated time runs X times faster (default 1)
Faults (also switchable at run time: GET/PUT/DELETE /__sim/faults):
  --fault-latency-ms N     add N ms to every API answer
  --fault-error-rate R     answer a share R (0..1) of API requests with an error
  --fault-error-status S   status of those errors (default 503)
  --fault-malformed-rate R cut a share R of JSON answers in half
  --fault-stream-drop-ms N close every event stream after N ms
  --fault-refresh-401      refuse every token refresh with 401
  --fault-path PREFIX      limit the faults above to API paths starting with PREFIX
  --help                   this text
)";
}

// Expects the arguments without the program name, because the loop starts at index 0 and would
// report a path as an unknown option. Only args is looked at; the environment variables named in
// the help text are not read here. When an option is given twice, the later value replaces the
// earlier one, except for --allow-origin, which collects.
std::expected<SimOptions, std::string> parse_options(const std::vector<std::string>& args) {
  SimOptions options;
  using Setter =
      std::function<std::optional<std::string>(const std::string& flag, const std::string& value)>;
  auto fail = [](std::string text) { return std::optional<std::string>(std::move(text)); };
  // Setters answer with the problem, or with nullopt when the value was stored. On a failed parse
  // the field keeps its earlier value.
  auto assign = [](auto parsed, auto& field) -> std::optional<std::string> {
    if (!parsed) {
      return parsed.error();
    }
    field = *parsed;
    return std::nullopt;
  };
  // Builds a setter bound to one field, so that both rate options share the same parsing. "0.25"
  // is stored as a quarter; "25%" is refused because the percent sign is left over. The field is
  // captured by reference and must live as long as the setter, which holds for the members of
  // options.
  auto rate = [&](auto& field) -> Setter {
    return [&field, assign](const std::string& flag, const std::string& value) {
      double parsed = 0;
      auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
      if (value.empty() || error != std::errc() || end != value.data() + value.size() ||
          parsed < 0.0 || parsed > 1.0) {
        return std::optional<std::string>(flag + ": expected a number from 0 to 1");
      }
      return assign(std::expected<double, std::string>(parsed), field);
    };
  };

  // The setters capture options, assign and fail by reference, so this table must not outlive the
  // call. A new option with a value needs an entry here and a line in usage_text.
  std::map<std::string, Setter, std::less<>> with_value = {
      {"--host",
       [&](auto&, auto& v) {
         options.host = v;
         return std::optional<std::string>();
       }},
      {"--port",
       [&](auto& f, auto& v) {
         // 0 is allowed because it asks for a free port.
         return assign(number<std::uint16_t>(f, v, 0, 65535), options.port);
       }},
      {"--threads",
       [&](auto& f, auto& v) { return assign(number<int>(f, v, 1, 64), options.threads); }},
      {"--allow-origin",
       [&](auto& f, auto& v) {
         if (v.empty() || v.back() == '/' || v.find("://") == std::string::npos) {
           return fail(f + ": expected an origin such as http://localhost:5173");
         }
         options.extra_origins.push_back(v);
         return std::optional<std::string>();
       }},
      {"--console-dir",
       [&](auto&, auto& v) {
         options.console_dir = v;
         return std::optional<std::string>();
       }},
      {"--public-url",
       [&](auto&, auto& v) {
         options.public_url = v;
         return std::optional<std::string>();
       }},
      {"--heartbeat-seconds",
       [&](auto& f, auto& v) {
         return assign(number<int>(f, v, 1, 3600), options.heartbeat_seconds);
       }},
      {"--body-limit",
       [&](auto& f, auto& v) {
         // From 1 KiB to 64 MiB, that is 1024 to 67108864 bytes.
         return assign(number<std::size_t>(f, v, 1024, std::size_t{64} * 1024 * 1024),
                       options.body_limit);
       }},
      {"--max-connections-per-client",
       [&](auto& f, auto& v) {
         return assign(number<std::size_t>(f, v, 1, 100000), options.connections_per_client);
       }},
      {"--max-streams-per-account",
       [&](auto& f, auto& v) {
         return assign(number<std::size_t>(f, v, 1, 100000), options.streams_per_account);
       }},
      {"--control-token",
       [&](auto& f, auto& v) {
         // Length is counted in bytes. The message leaves out the value, unlike those of number,
         // so that the token is not printed.
         if (v.size() < 16) {
           return fail(f + ": use at least 16 characters");
         }
         options.control_token = v;
         return std::optional<std::string>();
       }},
      {"--jwt-secret",
       [&](auto& f, auto& v) {
         if (v.size() < 16) {
           return fail(f + ": use at least 16 characters");
         }
         options.jwt_secret = v;
         return std::optional<std::string>();
       }},
      {"--access-token-ttl",
       [&](auto& f, auto& v) {
         // The upper limit is 30 days, 2592000 seconds.
         return assign(number<std::int64_t>(f, v, 1, 30LL * 24 * 3600), options.access_token_ttl_s);
       }},
      {"--demo-password",
       [&](auto& f, auto& v) {
         if (v.empty()) {
           return fail(f + ": must not be empty");
         }
         options.demo_password = v;
         return std::optional<std::string>();
       }},
      {"--accounts",
       [&](auto&, auto& v) {
         options.accounts_file = v;
         return std::optional<std::string>();
       }},
      {"--scenario",
       [&](auto& f, auto& v) {
         if (v != "demo" && v != "empty" && v != "large") {
           return fail(f + ": expected demo, empty or large");
         }
         options.scenario = v;
         return std::optional<std::string>();
       }},
      {"--nodes",
       [&](auto& f, auto& v) {
         // The ceiling comes from the cluster's own limits, so a scenario cannot be asked for more
         // nodes than an organisation may have.
         const auto max = static_cast<int>(cluster::limits().nodes_per_org);
         return assign(number<int>(f, v, 0, max), options.nodes);
       }},
      {"--seed",
       [&](auto& f, auto& v) {
         // The limits span the whole type, so only text that is no number or does not fit 64 bits
         // is refused.
         return assign(number<std::uint64_t>(f, v, 0, UINT64_MAX), options.seed);
       }},
      {"--speed",
       [&](auto& f, auto& v) {
         double parsed = 0;
         auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), parsed);
         // Not done through number, which would accept its lower limit: here 0 itself is refused,
         // while a fraction such as 0.5 is fine and slows simulated time down.
         if (v.empty() || error != std::errc() || end != v.data() + v.size() || parsed <= 0.0 ||
             parsed > 10000.0) {
           return fail(f + ": expected a number above 0 and at most 10000");
         }
         options.speed = parsed;
         return std::optional<std::string>();
       }},
      {"--fault-latency-ms",
       [&](auto& f, auto& v) {
         return assign(number<int>(f, v, 0, 60000), options.faults.latency_ms);
       }},
      {"--fault-error-rate", rate(options.faults.error_rate)},
      {"--fault-error-status",
       [&](auto& f, auto& v) {
         // Limited to the HTTP client and server error classes, so an injected fault cannot look
         // like a success or a redirect.
         return assign(number<int>(f, v, 400, 599), options.faults.error_status);
       }},
      {"--fault-malformed-rate", rate(options.faults.malformed_rate)},
      {"--fault-stream-drop-ms",
       [&](auto& f, auto& v) {
         return assign(number<int>(f, v, 0, 3600000), options.faults.stream_drop_after_ms);
       }},
      {"--fault-path",
       [&](auto&, auto& v) {
         options.faults.path_prefix = v;
         return std::optional<std::string>();
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inline_value;
    if (auto eq = flag.find('='); flag.starts_with("--") && eq != std::string::npos) {
      inline_value = flag.substr(eq + 1);
      flag.resize(eq);
    }
    // Parsing goes on after this, so a faulty option elsewhere on the line still ends in an error
    // rather than in the help flag.
    if (flag == "--help" || flag == "-h") {
      options.help = true;
      continue;
    }
    // The two switches work in opposite directions: the first sets access_log to false, the second
    // sets refresh_unauthorized to true. A value is refused so that "--no-access-log=false" is not
    // mistaken for switching the log on.
    if (flag == "--no-access-log" || flag == "--fault-refresh-401") {
      if (inline_value) {
        return std::unexpected(flag + " takes no value");
      }
      (flag == "--no-access-log" ? options.access_log : options.faults.refresh_unauthorized) =
          flag != "--no-access-log";
      continue;
    }
    auto setter = with_value.find(flag);
    if (setter == with_value.end()) {
      return std::unexpected("unknown option " + flag + " (see --help)");
    }
    if (!inline_value) {
      if (i + 1 >= args.size()) {
        return std::unexpected(flag + " needs a value");
      }
      // The next argument is taken whatever it looks like, so "--host --port" makes "--port" the
      // host. Advancing i keeps the loop from reading the value as an option.
      inline_value = args[++i];
    }
    if (auto problem = setter->second(flag, *inline_value)) {
      return std::unexpected(*problem);
    }
  }
  // Checked only now so that the order of --nodes and --scenario does not matter.
  if (options.nodes && options.scenario == "empty") {
    return std::unexpected("--nodes needs the demo or large scenario");
  }
  return options;
}

}  // namespace tarvel::sim
