#pragma once
// Faults a test can switch on at start (flags) or at run time ("/__sim/faults"):
// slow answers, error answers, broken JSON bodies, dropped event streams and a
// refused token refresh.

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvel::sim {

struct FaultSettings {
  int latency_ms = 0;       // added before every affected answer
  double error_rate = 0.0;  // share of affected requests answered with error_status
  int error_status = 503;
  double malformed_rate = 0.0;        // share of affected JSON answers cut in half
  int stream_drop_after_ms = 0;       // event streams are closed after this long; 0 = never
  bool refresh_unauthorized = false;  // "/auth/refresh" answers 401 without using the token
  std::string path_prefix;            // affected API paths (below "/api/v1"); "" = all

  nlohmann::json to_json() const;
  // Applies the fields present in `patch` (the names of to_json) over this set.
  std::expected<FaultSettings, std::string> merged(const nlohmann::json& patch) const;
};

// What to do to one request.
struct RequestFaults {
  int latency_ms = 0;
  std::optional<int> error_status;
  bool malformed = false;
};

class FaultInjector {
 public:
  FaultInjector(FaultSettings initial, std::uint64_t seed);

  FaultSettings settings() const;
  std::expected<FaultSettings, std::string> update(const nlohmann::json& patch);
  void reset();

  RequestFaults decide(std::string_view api_path);
  bool refresh_unauthorized() const;
  int stream_drop_after_ms() const;

 private:
  mutable std::mutex mutex_;
  FaultSettings settings_;
  std::mt19937_64 random_;
};

// Cuts a JSON text so that no parser accepts it.
std::string malform_json(std::string_view text);

}  // namespace tarvel::sim
