#include "simulator/cluster/instance_ports.hpp"

#include <algorithm>

namespace tarvel::sim::cluster {
namespace {

// With distinct sorted ports, the i-th instance sits on its "own" port (first + i) exactly
// for a prefix of the list; the first instance after it marks the lowest gap.
std::vector<BrowserInstance>::const_iterator first_off_place(
    const std::vector<BrowserInstance>& instances) {
  return std::partition_point(instances.begin(), instances.end(), [&](const BrowserInstance& i) {
    return i.port == kFirstInstancePort + static_cast<int>(&i - instances.data());
  });
}

}  // namespace

int lowest_free_port(const std::vector<BrowserInstance>& instances) {
  return kFirstInstancePort + static_cast<int>(first_off_place(instances) - instances.begin());
}

std::vector<BrowserInstance>::iterator insert_at_lowest_free_port(
    std::vector<BrowserInstance>& instances, BrowserInstance instance) {
  const auto at = first_off_place(instances);
  instance.port = kFirstInstancePort + static_cast<int>(at - instances.begin());
  return instances.insert(at, std::move(instance));
}

}  // namespace tarvel::sim::cluster
