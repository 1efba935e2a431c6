/*
 * Constant tables that give simulated tasks their types, marketplaces, accounts and failure texts.
 * Several entries also steer the model: a task is matched to its kind by type string, and failure
 * texts are compared whole or by prefix, so a spelling changed in one place alters behaviour
 * elsewhere.
 */
#pragma once
// Fixed vocabularies the simulated cluster draws from.

#include <array>
#include <string_view>

namespace tarvel::sim::cluster::catalog {

struct TaskKind {
  std::string_view type;
  double weight;        // share of new tasks
  double median_s;      // typical run time
  double failure_rate;  // on a healthy node
};
// The weights add up to 1, and make_task subtracts them in turn from a draw between 0 and 1. A
// draw of 0.60 leaves 0.32, then 0.08, which is below 0.18, so it yields price-watch.
constexpr std::array<TaskKind, 6> kTaskKinds = {{
    {"keyword-search", 0.28, 9, 0.05},
    {"listing-snapshot", 0.24, 6, 0.04},
    {"price-watch", 0.18, 4, 0.03},
    {"review-scan", 0.12, 14, 0.07},
    {"add-to-cart", 0.10, 11, 0.09},
    {"seller-check", 0.08, 7, 0.05},
}};

constexpr std::array<std::string_view, 8> kMarketplaces = {"US", "JP", "UK", "DE",
                                                           "FR", "CA", "IT", "ES"};

struct Region {
  std::string_view code;
  std::string_view short_name;
};
constexpr std::array<Region, 6> kRegions = {{
    {"us-east-1", "use1"},
    {"us-west-2", "usw2"},
    {"eu-west-1", "euw1"},
    {"ap-northeast-1", "apne1"},
    {"ap-southeast-1", "apse1"},
    {"cn-north-1", "cnn1"},
}};

// Raw failure messages as agents report them; the console classifies them.
constexpr std::array<std::string_view, 9> kFailureReasons = {
    "navigation timeout after 30000ms",          "captcha challenge detected on product page",
    "proxy connect failed: ECONNRESET",          "Target closed: browser instance crashed",
    "selector not found: #add-to-cart-button",   "HTTP 503 from marketplace",
    "account session expired: sign-in required", "account-cooling-down",
    "net::ERR_TUNNEL_CONNECTION_FAILED",
};
// Must equal its entry in kFailureReasons letter for letter: finish_task compares the two to
// decide whether the browser instance crashed as well.
constexpr std::string_view kCrashReason = "Target closed: browser instance crashed";
constexpr std::string_view kNoNodesReason = "no-cluster-nodes";
constexpr std::string_view kHeartbeatLost = "node heartbeat lost: task lease abandoned";

constexpr std::array<std::string_view, 12> kAccountNames = {
    "kai.lin", "mei.tanaka", "sora.ito", "lena.weber",  "tom.baker", "ana.ruiz",
    "li.wei",  "noah.king",  "yui.sato", "marco.rossi", "emma.roy",  "jon.park"};

// Runs parallel to kChainStepTypes: one index picks both the step key and its task type, so extend
// or reorder them together.
constexpr std::array<std::string_view, 3> kChainSteps = {"search", "open-listing", "add-to-cart"};
constexpr std::array<std::string_view, 3> kChainStepTypes = {"keyword-search", "listing-snapshot",
                                                             "add-to-cart"};

constexpr std::array<std::string_view, 4> kInstanceTypes = {"t3.large", "t3.xlarge", "c6i.large",
                                                            "m6i.xlarge"};

}  // namespace tarvel::sim::cluster::catalog
