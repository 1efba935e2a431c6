/*
 * Drives simulated time for the clusters of all organisations and applies run-time controls to
 * them. A ticker thread reads the clock, advances each model in short slices and publishes the
 * resulting events, while other threads reach the same models through the registry's locks. One
 * mutex admits a single pass over the models at a time; a second guards the running state that
 * starting, stopping and the ticker share. Controls are checked as a whole first and then applied
 * in a fixed order.
 */
#include "simulator/cluster/cluster_service.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <utility>

#include "simulator/cluster/artifacts.hpp"
#include "simulator/cluster/cluster_registry.hpp"
#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/sim_clock.hpp"

namespace tarvel::sim {

using cluster::ClusterModel;
using cluster::Millis;

namespace {

// Counted from the end of one tick to the start of the next, so a slow tick stretches the period
// instead of piling up further ticks.
constexpr auto kTickEvery = std::chrono::milliseconds(100);
constexpr double kMaxEventRate = 10'000;
constexpr double kMaxSpeed = 1'000;
constexpr double kMaxLogRate = 1'000;
constexpr Millis kLocalCertLifetime = 52 * cluster::kDay;
// Simulated time one tick may cover. When the machine cannot keep up, the model lags the
// clock instead of taking ever longer ticks (which would also keep stop() waiting).
constexpr Millis kMaxTickSpan = 5 * cluster::kSecond;
// Simulated time one hold of an organisation's lock covers: between these slices requests
// get their turn and a stop takes hold.
constexpr Millis kSliceSpan = 500;
constexpr int kMaxSlowTickMs = 10'000;

}  // namespace

struct ClusterService::Impl {
  ClusterOptions options;
  EventHub& events;
  cluster::SimClock clock;
  cluster::ClusterRegistry clusters;
  cluster::ArtifactSigner signer;
  cluster::RouteContext context;

  std::mutex tick_mutex;
  std::mutex run_mutex;
  std::condition_variable wake;
  bool running = false;
  // Atomic because the slice loops read it without holding run_mutex.
  std::atomic<bool> stopping{false};
  // Test control: every slice holds its organisation's lock this much longer, as a slow
  // machine would.
  std::atomic<int> slow_tick_ms{0};
  std::thread ticker;

  // Members are initialised in declaration order, and context takes clusters and signer and reads
  // the clock, so it must stay declared after them. The checks in the body run before the loop
  // creates the first cluster, so no model is built from a refused scenario name.
  Impl(ClusterOptions opts, EventHub& hub)
      : options(std::move(opts)),
        events(hub),
        clock(options.speed),
        clusters({options.scenario, options.nodes}, options.seed, [this] { return clock.now(); }),
        context{clusters, signer, options.public_base_url, clock.now() + kLocalCertLifetime} {
    if (options.scenario != "demo" && options.scenario != "empty" && options.scenario != "large") {
      throw std::invalid_argument("unknown cluster scenario: " + options.scenario);
    }
    // Written as a negation so that NaN, for which every comparison is false, is refused too.
    if (!(options.speed > 0) || options.speed > kMaxSpeed) {
      throw std::invalid_argument("cluster speed must be above 0 and at most 1000");
    }
    for (const auto& org : options.org_ids)
      clusters.get(org);
  }

  // Advances every organisation's model towards `now` by at most one tick's span; answers
  // whether a model is still behind.
  bool advance_models(Millis now) {
    bool behind = false;
    for (const auto& org : clusters.org_ids()) {
      // Zero means the goal is not chosen yet. The first slice fixes it under the model's lock.
      Millis until = 0;
      bool org_behind = true;
      // Slice by slice, the lock released in between; a stop ends the tick after a slice.
      while (org_behind && !stopping) {
        auto happened = clusters.with_waiting(org, [&](ClusterModel& model) {
          // Set once per tick: recomputed on each slice, the five-second limit would move ahead
          // with the model. A model 12 s behind gets a goal 5 s ahead and reaches it in ten slices
          // of 500 ms, leaving 7 s for later ticks.
          if (until == 0)
            until = std::min(now, model.now() + kMaxTickSpan);
          auto advanced = model.advance(std::min(until, model.now() + kSliceSpan));
          if (const int slow = slow_tick_ms; slow > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(slow));
          org_behind = model.now() < until;
          behind = behind || model.now() < now;
          return advanced;
        });
        // Publish outside the model's lock: listeners may read the model.
        for (auto& event : happened)
          events.publish({org, std::move(event.type), std::move(event.data)});
      }
    }
    return behind;
  }

  void tick() {
    // The clock is read after the lock is taken, so a tick that had to wait behind a pause works
    // from the current simulated time.
    std::lock_guard one_tick_at_a_time(tick_mutex);
    advance_models(clock.now());
  }

  // A paused cluster stands still from the moment the pause is answered: a tick under way
  // finishes first, and models that lag behind the clock catch up with the paused time now
  // rather than over later ticks.
  void stand_still() {
    if (!cluster::lock_within(tick_mutex, cluster::kRequestLockWait))
      throw cluster::ClusterBusy();
    // lock_within has already locked the mutex; adopting it only arranges the unlock.
    const std::lock_guard one_tick_at_a_time(tick_mutex, std::adopt_lock);
    const Millis now = clock.now();
    // One pass covers a limited span per organisation, so passes repeat towards the fixed `now`. A
    // stop ends the loop, since advance_models then skips its slices.
    while (advance_models(now) && !stopping) {
    }
  }

  void run() {
    std::unique_lock lock(run_mutex);
    while (running) {
      // The tick runs without run_mutex, so stop() can clear `running` while models are advancing.
      lock.unlock();
      tick();
      lock.lock();
      // The predicate is tested before waiting, so a stop signalled during the tick is noticed at
      // once even though nobody was waiting for it.
      wake.wait_for(lock, kTickEvery, [this] { return !running; });
    }
  }

  nlohmann::json control(const nlohmann::json& request);

  // Takes each organisation's lock in turn through `with`, so it can throw ClusterBusy when one
  // stays locked too long.
  nlohmann::json settings() {
    nlohmann::json rates = nlohmann::json::object();
    for (const auto& org : clusters.org_ids()) {
      rates[org] = clusters.with(org, [](const ClusterModel& model) { return model.event_rate(); });
    }
    return {{"scenario", options.scenario},
            {"seed", options.seed},
            {"speed", clock.speed()},
            {"paused", clock.paused()},
            {"slowTickMs", slow_tick_ms.load()},
            {"eventRate", std::move(rates)},
            {"simulatedTime", cluster::iso_time(clock.now())}};
  }
};

ClusterService::ClusterService(ClusterOptions options, EventHub& events)
    : impl_(std::make_unique<Impl>(std::move(options), events)) {}

// The ticker thread uses impl_ by pointer, so it must be joined before impl_ is destroyed.
ClusterService::~ClusterService() {
  stop();
}

void ClusterService::register_routes(ApiRouter& router) {
  cluster::register_cluster_routes(router, impl_->context);
}

void ClusterService::start() {
  const std::lock_guard lock(impl_->run_mutex);
  if (impl_->running)
    return;
  // Set before the thread exists and under run_mutex, which run() needs first; the new thread
  // therefore finds it true. A second start() returns above, without replacing a joinable thread.
  impl_->running = true;
  impl_->ticker = std::thread([this] { impl_->run(); });
}

void ClusterService::stop() {
  {
    const std::lock_guard lock(impl_->run_mutex);
    if (!impl_->running)
      return;
    impl_->running = false;
    impl_->stopping = true;
  }
  // Waking and joining happen after run_mutex is released: run() must take that mutex again to see
  // the flag, so joining while holding it would deadlock.
  impl_->wake.notify_all();
  if (impl_->ticker.joinable())
    impl_->ticker.join();
}

// Turns a busy cluster into an error answer. Controls applied before the exception stay in force;
// for example, the clock remains paused when stand_still() could not get its lock.
nlohmann::json ClusterService::control(const nlohmann::json& request) {
  try {
    return impl_->control(request);
  } catch (const cluster::ClusterBusy& busy) {
    return {{"error", busy.what()}};
  }
}

nlohmann::json ClusterService::Impl::control(const nlohmann::json& request) {
  if (!request.is_object())
    return {{"error", "control request must be a JSON object"}};
  // This loop only checks. One bad or unknown key refuses the request before any control has taken
  // effect.
  for (const auto& [key, value] : request.items()) {
    if (key == "eventRate") {
      if (!value.is_number() || value.get<double>() < 0 || value.get<double>() > kMaxEventRate) {
        return {{"error", "eventRate must be a number from 0 to 10000"}};
      }
    } else if (key == "speed") {
      if (!value.is_number() || !(value.get<double>() > 0) || value.get<double>() > kMaxSpeed) {
        return {{"error", "speed must be a number above 0 and at most 1000"}};
      }
    } else if (key == "slowTickMs") {
      // A number written as 5.0 is refused as well, because JSON parsing stores it as floating
      // point.
      if (!value.is_number_integer() || value.get<std::int64_t>() < 0 ||
          value.get<std::int64_t>() > kMaxSlowTickMs) {
        return {{"error", "slowTickMs must be a whole number from 0 to 10000"}};
      }
    } else if (key == "paused") {
      if (!value.is_boolean())
        return {{"error", "paused must be true or false"}};
    } else if (key == "nodeLogRate") {
      // The order of the tests matters: `contains` must come before `[]`, which on a const JSON
      // object requires the key to exist.
      const bool rate_ok =
          value.is_object() && value.contains("node") && value["node"].is_string() &&
          value.contains("linesPerSecond") &&
          (value["linesPerSecond"].is_null() ||
           (value["linesPerSecond"].is_number() && value["linesPerSecond"].get<double>() >= 0 &&
            value["linesPerSecond"].get<double>() <= kMaxLogRate));
      if (!rate_ok) {
        return {
            {"error", "nodeLogRate must be {\"node\": id, \"linesPerSecond\": 0 to 1000 or null}"}};
      }
    } else if (key == "failTask" || key == "org" || key == "loseHeartbeat") {
      if (!value.is_string())
        return {{"error", key + " must be a text"}};
    } else {
      return {{"error", "unknown control: " + key}};
    }
  }
  // "org" narrows eventRate and failTask to one organisation.
  std::vector<std::string> orgs = clusters.org_ids();
  // The list also bounds the search for nodes below. A name not seen before gets a new cluster as
  // soon as a control reaches it.
  if (request.contains("org"))
    orgs = {request["org"].get<std::string>()};
  if (request.contains("speed"))
    clock.set_speed(request["speed"].get<double>());
  if (request.contains("slowTickMs"))
    slow_tick_ms = request["slowTickMs"].get<int>();
  if (request.contains("paused")) {
    // The clock is paused before the models catch up, so their goal no longer moves.
    clock.set_paused(request["paused"].get<bool>());
    if (clock.paused())
      stand_still();
  }
  if (request.contains("eventRate")) {
    for (const auto& org : orgs) {
      clusters.with(org, [&](ClusterModel& model) {
        model.set_event_rate(request["eventRate"].get<double>());
      });
    }
  }
  // Taken after the changes above, so the answer shows the new speed, pause and event rates.
  nlohmann::json result = settings();
  // Node controls apply in whichever organisation has the node.
  const auto on_node = [&](const std::string& id, const auto& action) {
    std::string error = "no such node: " + id;
    for (const auto& org : orgs) {
      const auto outcome = clusters.with(org, action);
      if (outcome)
        return std::string();
      if (outcome.error().status != 404)
        error = outcome.error().message;
    }
    return error;
  };
  if (request.contains("nodeLogRate")) {
    const auto& setting = request["nodeLogRate"];
    const auto id = setting["node"].get<std::string>();
    std::optional<double> rate;
    if (!setting["linesPerSecond"].is_null())
      rate = setting["linesPerSecond"].get<double>();
    // A failure here answers with the error alone and skips the controls below, while the settings
    // already changed above remain.
    if (auto error =
            on_node(id, [&](ClusterModel& model) { return model.set_node_log_rate(id, rate); });
        !error.empty())
      return {{"error", error}};
  }
  if (request.contains("loseHeartbeat")) {
    const auto id = request["loseHeartbeat"].get<std::string>();
    if (auto error = on_node(id, [&](ClusterModel& model) { return model.lose_heartbeat(id); });
        !error.empty())
      return {{"error", error}};
  }
  if (request.contains("failTask")) {
    const auto id = request["failTask"].get<std::string>();
    std::string error = "no such task: " + id;
    for (const auto& org : orgs) {
      const auto outcome =
          clusters.with(org, [&](ClusterModel& model) { return model.force_failure(id); });
      if (outcome) {
        error.clear();
        break;
      }
      // A refusal other than 404 says more than "no such task", so it is the one reported unless a
      // later organisation succeeds.
      if (outcome.error().status != 404)
        error = outcome.error().message;
    }
    // Unlike the node controls, a failed task control keeps the settings in the answer and adds
    // the error beside them.
    if (!error.empty())
      result["error"] = error;
  }
  return result;
}

}  // namespace tarvel::sim
