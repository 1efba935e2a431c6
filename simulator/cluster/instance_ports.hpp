#pragma once
// Ports of a node's browser instances. The agent hands out the lowest free port; the
// instances are kept sorted by port, so the lowest free one is found by bisection.

#include <vector>

#include "simulator/cluster/records.hpp"

namespace tarvel::sim::cluster {

constexpr int kFirstInstancePort = 9222;

// The lowest port from kFirstInstancePort up that no instance uses. `instances` must be
// sorted by port with distinct ports. O(log n).
int lowest_free_port(const std::vector<BrowserInstance>& instances);

// Gives `instance` the lowest free port and inserts it in port order; answers where it went.
// A top-up of a pool without gaps appends, so each new instance costs O(log n).
std::vector<BrowserInstance>::iterator insert_at_lowest_free_port(
    std::vector<BrowserInstance>& instances, BrowserInstance instance);

}  // namespace tarvel::sim::cluster
