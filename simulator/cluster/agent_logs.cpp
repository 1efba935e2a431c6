// What node agents write to their logs, how fast, and where a log request reads it from.
#include "simulator/cluster/agent_logs.hpp"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <random>

#include "simulator/cluster/catalog.hpp"
#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {
namespace {

// Reconnect back-off of a disconnected agent: 1 s doubling up to 30 s.
constexpr Millis kFirstReconnect = kSecond;
constexpr Millis kLongestReconnect = 30 * kSecond;

// The buffer holds 199 characters and the terminator; longer text is cut. Callers append names,
// task ids and hosts outside the pattern, so their length does not matter here. The attribute lets
// the compiler check arguments against the pattern.
[[gnu::format(printf, 1, 2)]] std::string format(const char* pattern, ...) {
  char text[200];
  va_list args;
  va_start(args, pattern);
  (void)std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// Levels the way each component's logger writes them: the proxy client's library says
// "warning", the collectors shout in capitals; the rest use the agent's own lower-case words.
std::string level_of(std::string_view component, std::string_view level) {
  if (component == "collectors") {
    std::string upper(level);
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // a plain char can have.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
  }
  if (component == "proxy_client" && level == "warn")
    return "warning";
  return std::string(level);
}

// The views point at string literals, so they stay valid after the drawing method returns; the
// composed message is owned.
struct Drawn {
  std::string_view component;
  std::string_view level;
  std::string message;
};

// Draws random log lines that fit the node's present load, memory, instances and tasks. It keeps
// references to the node and the generator, so both must outlive it, and each line advances the
// model's shared random sequence.
class LineWriter {
 public:
  LineWriter(const Node& node, std::mt19937_64& rng) : node_(node), rng_(rng) {}

  Drawn next() {
    // The bounds are cumulative: ws_client gets 26%, engine 30%, cookie_injector 12%, proxy_client
    // 17% and collectors the remaining 15%. A roll of 0.6 gives cookie_injector. Moving one bound
    // also changes the share of the component after it.
    const double roll = uniform(0, 1);
    if (roll < 0.26)
      return ws_client();
    if (roll < 0.56)
      return engine();
    if (roll < 0.68)
      return cookie_injector();
    if (roll < 0.85)
      return proxy_client();
    return collectors();
  }

 private:
  double uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
  }
  int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool chance(double p) { return uniform(0, 1) < p; }
  // Picks a random instance's port. The empty case needs its own answer because between(0, -1)
  // would be an invalid range; `between` includes both ends, hence the size minus one.
  int port() {
    return node_.instances.empty() ? 9222
                                   : node_
                                         .instances[static_cast<std::size_t>(between(
                                             0, static_cast<int>(node_.instances.size()) - 1))]
                                         .port;
  }
  // Answers the first instance's task that is not empty, so a node with several tasks names the
  // same one in its lines. An empty string means the node is idle.
  std::string busy_task() {
    for (const auto& instance : node_.instances) {
      if (!instance.task_id.empty())
        return instance.task_id;
    }
    return {};
  }
  std::string account() {
    return std::string(catalog::kAccountNames[static_cast<std::size_t>(
        between(0, static_cast<int>(catalog::kAccountNames.size()) - 1))]);
  }

  Drawn ws_client() {
    // Load stretches the range: at 0.5 the time lies between 27 and 135 ms, so the 120 ms mark
    // below is passed by load only once it exceeds about a third.
    const int rtt = static_cast<int>(uniform(18, 90) * (1 + node_.system_load));
    // `chance` is evaluated only when there is a task, so the number of random draws depends on
    // the node's state.
    if (const std::string task = busy_task(); !task.empty() && chance(0.35))
      return {"ws_client", "info", "lease renewed for task " + task + " (ttl 90s)"};
    if (rtt > 120 || chance(0.03))
      return {"ws_client", "warn",
              format("ping rtt=%dms above 100ms, control plane slow", rtt + 60)};
    if (chance(0.5))
      return {"ws_client", "debug", format("ping rtt=%dms", rtt)};
    return {"ws_client", "debug",
            format("heartbeat sent load=%.2f mem=%.0f%% instances=%zu", node_.system_load,
                   node_.mem_pressure * 100, node_.instances.size())};
  }

  Drawn engine() {
    const int p = port();
    if (const std::string task = busy_task(); !task.empty() && chance(0.55)) {
      const int ms = between(180, 2400);
      std::string step;
      switch (between(0, 3)) {
        case 0:
          step = format("navigated to listing in %dms", ms);
          break;
        case 1:
          step = format("DOM ready after %dms, %d nodes matched", ms, between(80, 400));
          break;
        case 2:
          step = format("network idle after %dms (%d requests)", ms, between(12, 90));
          break;
        default:
          step = format("extraction finished in %dms", ms);
          break;
      }
      return {"engine", "debug", "task " + task + ": " + step};
    }
    // Memory pressure brings pauses of 120 to 420 ms, set apart from the 2 to 30 ms of the
    // ordinary line below.
    if (node_.mem_pressure > 0.8 && chance(0.4)) {
      return {"engine", "warn",
              format("gc pause %dms on :%d, heap %dMB", between(120, 420), p, between(900, 1400))};
    }
    // Each chance applies to what the earlier ones left over. On an idle node without memory
    // pressure that gives 8% slow frames, then 46% (half of 92%) ordinary pauses and 46% healthy
    // reports.
    if (chance(0.08))
      return {"engine", "warn", format("renderer slow frame %dms on :%d", between(60, 250), p)};
    if (chance(0.5))
      return {"engine", "debug",
              format("gc pause %dms, heap %dMB", between(2, 30), between(120, 380))};
    return {"engine", "info",
            format("instance :%d healthy (tabs 1, uptime %dm)", p, between(1, 600))};
  }

  Drawn cookie_injector() {
    const std::string who = account();
    if (chance(0.06)) {
      return {
          "cookie_injector", "warn",
          "session-token for " + who + format(" expires in %dh, refresh queued", between(1, 20))};
    }
    if (chance(0.45))
      return {"cookie_injector", "debug", "jar cache hit for " + who};
    return {"cookie_injector", "info",
            "cookies injected for " + who +
                format(" (%d cookies, jar v%d)", between(14, 38), between(3, 40))};
  }

  Drawn proxy_client() {
    const int latency = between(80, 900);
    if (chance(0.07)) {
      // The warning draws its own latency from 1210 ms up, so that the number agrees with the 1200
      // ms in the text.
      return {"proxy_client", "warn",
              format("exit latency %dms above 1200ms, rotating exit", between(1210, 2600))};
    }
    if (chance(0.6)) {
      return {"proxy_client", "debug",
              format("CONNECT www.amazon.com:443 via exit ok in %dms", latency)};
    }
    return {"proxy_client", "info",
            format("exit 45.%d.%d.%d:%d in use (region ", between(10, 250), between(0, 255),
                   between(1, 254), between(8000, 8999)) +
                node_.region + ")"};
  }

  Drawn collectors() {
    // Above 0.8 this component reports nothing but the shortage, without a random choice.
    if (node_.mem_pressure > 0.8) {
      return {"collectors", "warn",
              format("memory pressure %.0f%%, capacity shed to %d", node_.mem_pressure * 100,
                     node_.effective_max)};
    }
    if (chance(0.5)) {
      return {"collectors", "debug",
              format("sampled %d counters in %dms", between(60, 140), between(1, 9))};
    }
    return {"collectors", "info",
            format("metrics flushed: cpu=%.0f%% mem=%.0f%% active=%d/%d", node_.system_load * 100,
                   node_.mem_pressure * 100, node_.active_tasks(), node_.effective_max)};
  }

  const Node& node_;
  std::mt19937_64& rng_;
};

// "wss://edge-use1-01.nodes.example:7443/agent" -> "edge-use1-01.nodes.example:7443"
std::string endpoint_host(const std::string& endpoint) {
  const auto scheme = endpoint.find("://");
  const auto start = scheme == std::string::npos ? 0 : scheme + 3;
  // Without a slash, find gives npos and the count becomes very large; substr then simply stops at
  // the end of the string.
  return endpoint.substr(start, endpoint.find('/', start) - start);
}

// Adds a line, keeping the order that node_logs needs for its binary search: after a line at 5000,
// one drawn for 4800 is stored as 5000.
void append(Node& node, LogLine line) {
  // Lines stay in time order even when drawn times fall before a line already written.
  if (!node.logs.empty())
    line.ts = std::max(line.ts, node.logs.back().ts);
  node.logs.push_back(std::move(line));
  // Capped like the log itself, because lines dropped from the front can no longer wait to be
  // shipped.
  node.unshipped_logs = std::min(node.unshipped_logs + 1, kAgentLogLines);
  while (node.logs.size() > kAgentLogLines)
    node.logs.pop_front();
}

}  // namespace

double ambient_log_rate(const Node& node) {
  // A stopped agent writes nothing, however fast it was told to log while it ran.
  if (!agent_running(node))
    return 0;
  // Tests whether a rate is set, not its value, so a rate of 0 silences the agent.
  if (node.log_rate)
    return *node.log_rate;
  // An idle agent says something every few seconds; work and memory trouble make it chattier.
  double rate = 0.25 + 0.4 * node.active_tasks();
  // Three active tasks give 0.25 + 1.2 = 1.45 lines per second, and 2.95 with this extra.
  if (node.mem_pressure > 0.8)
    rate += 1.5;
  return rate;
}

void ClusterModel::log(Node& node, const std::string& level, const std::string& component,
                       std::string message) {
  // Levels are translated here, so callers pass the common lower-case words for every component.
  append(node, {now_, level_of(component, level), component, std::move(message)});
}

void ClusterModel::write_agent_logs(Node& node, Millis dt) {
  // `dt` is in milliseconds and the rate per second: 1.45 over 2000 ms makes 2.9 lines expected.
  // The Poisson draw varies the count around that, and its mean must be above zero, hence the
  // guard.
  const double expected = ambient_log_rate(node) * static_cast<double>(dt) / 1000.0;
  const int count = expected > 0 ? std::poisson_distribution<int>(expected)(rng_) : 0;
  std::vector<Millis> times;
  for (int i = 0; i < count; ++i)
    times.push_back(now_ - static_cast<Millis>(uniform(0, static_cast<double>(dt))));
  // Sorted first, because append would otherwise raise the earlier times to that of the latest
  // line so far.
  std::sort(times.begin(), times.end());
  LineWriter writer(node, rng_);
  for (const Millis at : times) {
    Drawn drawn = writer.next();
    append(node, {at, level_of(drawn.component, drawn.level), std::string(drawn.component),
                  std::move(drawn.message)});
  }

  // Comes after the ambient lines, since a retry is stamped now and would push their earlier times
  // up to its own.
  if (node.status == NodeStatus::Error && now_ >= node.next_reconnect_at) {
    ++node.reconnect_attempts;
    log(node, node.reconnect_attempts % 3 == 0 ? "error" : "warn", "ws_client",
        format("reconnect attempt %d failed: dial tcp ", node.reconnect_attempts) +
            endpoint_host(node.ws_endpoint) + ": i/o timeout");
    // The counter was just raised, so failures wait 2, 4, 8 and 16 s, and then 30 s because 32
    // exceeds the limit. Capping the shift at 5 keeps it in range however long the node is away.
    const Millis backoff =
        std::min(kLongestReconnect, kFirstReconnect << std::min(node.reconnect_attempts, 5));
    node.next_reconnect_at = now_ + backoff;
  }

  // Shipping comes last, so it covers the lines written in this step. While the agent is
  // unreachable the count keeps growing, and node_logs holds back that many lines.
  if (agent_reachable(node) && now_ >= node.next_log_ship) {
    node.unshipped_logs = 0;
    node.next_log_ship = now_ + kLogShipEvery;
  }
}

void ClusterModel::backfill_agent_logs(Node& node, Millis from) {
  const double expected = ambient_log_rate(node) * static_cast<double>(now_ - from) / 1000.0;
  // The cap avoids composing lines that append would drop again. The times are still spread over
  // the whole span from `from` to now.
  const auto count = std::min<std::size_t>(
      kAgentLogLines, static_cast<std::size_t>(std::poisson_distribution<int>(expected)(rng_)));
  std::vector<Millis> times;
  for (std::size_t i = 0; i < count; ++i)
    times.push_back(from + static_cast<Millis>(uniform(0, static_cast<double>(now_ - from))));
  std::sort(times.begin(), times.end());
  LineWriter writer(node, rng_);
  for (const Millis at : times) {
    Drawn drawn = writer.next();
    append(node, {at, level_of(drawn.component, drawn.level), std::string(drawn.component),
                  std::move(drawn.message)});
  }
  // Backfilled lines count as shipped, so they can be read even if the agent is lost right
  // afterwards.
  node.unshipped_logs = 0;
}

void ClusterModel::log_connection_lost(Node& node) {
  log(node, "error", "ws_client", "heartbeat lost: websocket closed (1006)");
  // The count is taken from the node's instances, so this must run before they are cleared.
  log(node, "error", "ws_client",
      format("%zu leases abandoned, instances stopped", node.instances.size()));
  log(node, "warn", "proxy_client", "tunnel down, exits released");
  log(node, "warn", "collectors", "metrics buffer held until the control plane is back");
  node.reconnect_attempts = 0;
  // The first retry is due after 1 s; write_agent_logs lengthens the wait after each failure.
  node.next_reconnect_at = now_ + kFirstReconnect;
}

void ClusterModel::log_reconnected(Node& node) {
  log(node, "info", "ws_client",
      format("reconnected to control plane after %d attempts", node.reconnect_attempts));
  log(node, "info", "collectors", format("replaying %zu buffered log lines", node.unshipped_logs));
  // Reset only after the attempts were reported. The unshipped count is left alone and cleared by
  // the next shipping in write_agent_logs.
  node.reconnect_attempts = 0;
}

void ClusterModel::log_instance_crash(Node& node, const BrowserInstance& instance) {
  log(node, "error", "engine",
      format("instance :%d crashed (pid %d)", instance.port, instance.pid));
  log(node, "error", "engine",
      format("renderer exited with signal SIGSEGV, core dumped to "
             "/var/lib/tarvel-agent/cores/core.%d",
             instance.pid));
  // The restart number is printed as it stands, so it includes this restart only if that was
  // counted before the call.
  log(node, "warn", "engine",
      format("restarting instance :%d (restart #%d)", instance.port, instance.restarts));
  log(node, "warn", "collectors", "crash report queued for upload");
}

void ClusterModel::log_proxy_trouble(Node& node, const Task& task) {
  for (int attempt = 1; attempt <= 3; ++attempt) {
    log(node, attempt == 3 ? "error" : "warn", "proxy_client",
        format("CONNECT www.amazon.com:443 failed: ECONNRESET (attempt %d/3)", attempt));
  }
  log(node, "warn", "proxy_client", "exit marked bad for task " + task.id + ", rotating");
}

Outcome<double> ClusterModel::set_node_log_rate(const std::string& id,
                                                std::optional<double> lines_per_second) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  // An empty value removes the override and brings back the computed rate. The answer is the rate
  // in effect, which is 0 for a stopped agent even though the setting is kept.
  found->second.log_rate = lines_per_second;
  return ambient_log_rate(found->second);
}

Outcome<std::string> ClusterModel::lose_heartbeat(const std::string& id) {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  if (found->second.status != NodeStatus::Online) {
    return std::unexpected(Refusal{409, "只有在线节点可以失联 (当前状态 " +
                                            std::string(to_string(found->second.status)) + ")"});
  }
  fault_node(found->second);
  return id;
}

Outcome<std::vector<LogLine>> ClusterModel::node_logs(const std::string& id, std::size_t limit,
                                                      std::optional<Millis> after) const {
  const auto found = nodes_.find(id);
  if (found == nodes_.end())
    return std::unexpected(Refusal{404, "节点不存在: " + id});
  // With 300 lines of which 40 are unshipped, an unreachable agent leaves the oldest 260 readable.
  // Limiting the subtraction to the log's size keeps the iterator inside it.
  const Node& node = found->second;
  const auto& logs = node.logs;
  // Without the agent only what it shipped is there to read.
  const auto end =
      agent_reachable(node)
          ? logs.end()
          : logs.end() - static_cast<std::ptrdiff_t>(std::min(node.unshipped_logs, logs.size()));
  auto first = logs.begin();
  if (after) {
    // Searches only the readable part and skips lines stamped exactly `after`: with times 100,
    // 200, 200 and 300, asking after 200 gives just the last.
    first = std::upper_bound(logs.begin(), end, *after,
                             [](Millis at, const LogLine& line) { return at < line.ts; });
  }
  // When too many lines remain, the oldest are skipped: 500 lines with a limit of 100 start at the
  // 401st. The result stays in time order, and a limit of 0 gives an empty list.
  const auto available = static_cast<std::size_t>(std::distance(first, end));
  if (available > limit)
    first += static_cast<std::ptrdiff_t>(available - limit);
  return std::vector<LogLine>(first, end);
}

}  // namespace tarvel::sim::cluster
