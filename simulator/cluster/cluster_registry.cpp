/*
 * Creates an organisation's cluster on first request and keeps it for the registry's lifetime,
 * seeding it from the shared seed and the organisation's id, so the same pair gives the same seed
 * again.
 */
#include "simulator/cluster/cluster_registry.hpp"

#include <utility>

namespace tarvel::sim::cluster {

std::uint64_t org_seed(std::uint64_t seed, const std::string& org_id) {
  std::uint64_t h = 1469598103934665603ULL;
  for (const char ch : org_id)
    h = (h ^ static_cast<std::uint8_t>(ch)) * 1099511628211ULL;
  return seed ^ h;
}

ClusterRegistry::ClusterRegistry(Scenario scenario, std::uint64_t seed,
                                 std::function<Millis()> clock)
    : scenario_(std::move(scenario)), seed_(seed), clock_(std::move(clock)) {}

OrgCluster& ClusterRegistry::get(const std::string& org_id) {
  {
    const std::shared_lock lock(mutex_);
    if (const auto found = clusters_.find(org_id); found != clusters_.end())
      return *found->second;
  }
  const std::unique_lock lock(mutex_);
  auto& slot = clusters_[org_id];
  // Another thread may have created the cluster between the release of the shared lock and this
  // one, so only a slot still empty is filled.
  if (!slot) {
    slot = std::make_unique<OrgCluster>(org_id, scenario_, org_seed(seed_, org_id), clock_());
  }
  return *slot;
}

std::vector<std::string> ClusterRegistry::org_ids() const {
  const std::shared_lock lock(mutex_);
  std::vector<std::string> ids;
  for (const auto& [id, cluster] : clusters_)
    ids.push_back(id);
  return ids;
}

}  // namespace tarvel::sim::cluster
