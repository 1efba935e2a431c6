#pragma once
// What a task leaves behind (screenshots, network captures, debug bundles), generated from
// the task record on demand, and the signatures that make their download addresses
// unguessable: the console opens them in a new window, where no bearer token goes along.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/cluster/records.hpp"

namespace tarvel::sim::cluster {

struct Artifact {
  std::string id;
  std::string kind;  // screenshot, har, debug-bundle
  std::string step_key;
  std::string status;  // committed, uploading
  Millis expires_at = 0;
  std::string file_name;
  std::string content_type;
  std::string content;
};

constexpr Millis kArtifactLifetime = 7 * kDay;
// Debug bundles are packed after the failure, in the background.
constexpr Millis kBundlePackTime = 20 * kSecond;

std::vector<Artifact> artifacts_for(const Task& task, Millis now);
std::string sha256_hex(const std::string& data);

class ArtifactSigner {
 public:
  ArtifactSigner();  // a fresh random key: addresses do not outlive the process
  std::string sign(const std::string& org_id, const std::string& task_id,
                   const std::string& kind) const;
  bool verify(const std::string& org_id, const std::string& task_id, const std::string& kind,
              const std::string& signature) const;

 private:
  std::array<unsigned char, 32> key_{};
};

}  // namespace tarvel::sim::cluster
