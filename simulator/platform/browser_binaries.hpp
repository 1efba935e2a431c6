#pragma once
// The manifest of browser kernels: one current version per (kind, platform), older ones
// kept as history to roll back to.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/http/clock.hpp"
#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

struct BinaryRelease {
  std::string id;
  std::uint64_t sequence = 0;  // publish order
  std::string kind;            // tarvel_browser, kvbrowser, lightpanda
  std::string platform;        // mac_arm, mac_intel, win, ubuntu
  std::string version;
  std::string download_url;
  std::optional<std::string> sha256;
  std::optional<std::int64_t> size_bytes;
  std::string archive_type = "zip";
  std::string notes;
  bool current = false;
  std::int64_t created_at_ms = 0;
  std::int64_t updated_at_ms = 0;

  nlohmann::json manifest_entry() const;
  nlohmann::json history_entry() const;
};

class BrowserBinaries {
 public:
  explicit BrowserBinaries(Clock clock);

  // A few current versions and one older one, as a freshly set up server would have.
  void seed_demo(const std::string& public_base_url);

  nlohmann::json current() const;
  // Makes a new release the current one; the previous current one becomes history.
  // A (kind, platform, version) that exists already is refused (409).
  ServiceResult<nlohmann::json> publish(const nlohmann::json& body);
  // Changes address, digest, size or notes of the current release, never its version.
  ServiceResult<nlohmann::json> correct(const std::string& kind, const std::string& platform,
                                        const nlohmann::json& body);
  ServiceResult<nlohmann::json> history(const std::string& kind, const std::string& platform) const;
  ServiceResult<nlohmann::json> rollback(const std::string& kind, const std::string& platform,
                                         const std::string& release_id);

 private:
  BinaryRelease* current_of(const std::string& kind, const std::string& platform);

  Clock clock_;
  mutable std::mutex mutex_;
  std::uint64_t next_id_ = 1;
  std::vector<BinaryRelease> releases_;
};

}  // namespace tarvel::sim
