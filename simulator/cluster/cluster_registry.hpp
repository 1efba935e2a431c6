#pragma once
// The clusters of all organisations, each behind its own lock. Request handlers and the
// simulated-time thread meet here.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {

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

  // Runs `fn` on the organisation's model with its lock held; keep `fn` short.
  template <typename Fn>
  auto with(const std::string& org_id, Fn&& fn) {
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
