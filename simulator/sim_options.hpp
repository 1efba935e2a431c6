#pragma once
// tarvel-core-sim's command line.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "simulator/faults/fault_injector.hpp"

namespace tarvel::sim {

struct SimOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4200;
  int threads = 2;
  std::vector<std::string> extra_origins;  // added to the default allowed origins
  std::optional<std::string> console_dir;
  std::optional<std::string> jwt_secret;  // also TARVEL_SIM_JWT_SECRET; random per start when unset
  std::int64_t access_token_ttl_s = std::int64_t{15} * 60;
  std::string demo_password = "tarvel-demo";
  std::optional<std::string> accounts_file;
  std::uint64_t seed = 1;
  double speed = 1.0;
  std::string scenario = "demo";
  std::optional<int> nodes;  // nodes the scenario starts with, instead of its own number
  int heartbeat_seconds = 15;
  std::size_t body_limit = std::size_t{1024} * 1024;
  bool access_log = true;
  std::optional<std::string> public_url;
  // Needed by the controls below "/__sim"; also TARVEL_SIM_CONTROL_TOKEN; random per start
  // (and printed) when unset.
  std::optional<std::string> control_token;
  std::size_t connections_per_client = 128;
  std::size_t streams_per_account = 32;
  FaultSettings faults;
  bool help = false;
};

std::expected<SimOptions, std::string> parse_options(const std::vector<std::string>& args);

const char* usage_text();

}  // namespace tarvel::sim
