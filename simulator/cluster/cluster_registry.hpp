#pragma once
// The clusters of all organisations, each behind its own lock. Request handlers and the
// simulated-time thread meet here.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {

// How long a request waits for an organisation's cluster before it is answered as busy.
constexpr auto kRequestLockWait = std::chrono::milliseconds(1500);

// The cluster stayed locked (by a long tick) for longer than a request waits.
class ClusterBusy : public std::runtime_error {
 public:
  ClusterBusy() : std::runtime_error("集群正忙,请稍后重试") {}
};

// Takes `mutex` if it comes free within `wait`. Polls rather than using a timed mutex, whose
// clock-based wait ThreadSanitizer does not follow (it then reports every unlock).
template <typename Mutex>
bool lock_within(Mutex& mutex, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (!mutex.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

struct OrgCluster {
  std::mutex mutex;
  ClusterModel model;

  OrgCluster(const std::string& org_id, const Scenario& scenario, std::uint64_t seed, Millis now)
      : model(org_id, scenario, seed, now) {}
};

class ClusterRegistry {
 public:
  ClusterRegistry(Scenario scenario, std::uint64_t seed, std::function<Millis()> clock);

  // The organisation's cluster; an organisation seen for the first time gets a new one.
  OrgCluster& get(const std::string& org_id);
  std::vector<std::string> org_ids() const;

  // Runs `fn` on the organisation's model with its lock held; keep `fn` short. Waits at most
  // `kRequestLockWait` for the lock and then throws ClusterBusy: a request never waits
  // without limit behind a slow tick, so the I/O threads stay free for other routes and for
  // shutting down.
  template <typename Fn>
  auto with(const std::string& org_id, Fn&& fn) {
    OrgCluster& cluster = get(org_id);
    if (!lock_within(cluster.mutex, kRequestLockWait))
      throw ClusterBusy();
    const std::lock_guard lock(cluster.mutex, std::adopt_lock);
    return std::forward<Fn>(fn)(cluster.model);
  }

  // As `with`, waiting as long as it takes; for simulated time, which must not skip a turn.
  template <typename Fn>
  auto with_waiting(const std::string& org_id, Fn&& fn) {
    OrgCluster& cluster = get(org_id);
    const std::lock_guard lock(cluster.mutex);
    return std::forward<Fn>(fn)(cluster.model);
  }

 private:
  Scenario scenario_;
  std::uint64_t seed_;
  std::function<Millis()> clock_;
  mutable std::shared_mutex mutex_;
  std::map<std::string, std::unique_ptr<OrgCluster>> clusters_;
};

// Every organisation's cluster differs, yet each follows from the one seed.
std::uint64_t org_seed(std::uint64_t seed, const std::string& org_id);

}  // namespace tarvel::sim::cluster
