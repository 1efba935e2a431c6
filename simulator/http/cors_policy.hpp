#pragma once
// Which browser origins may call the API with credentials, and the headers that say so.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvel::sim {

class CorsPolicy {
 public:
  // The desktop program's own origin and the simulator's own address.
  static std::vector<std::string> default_origins();

  explicit CorsPolicy(std::vector<std::string> allowed_origins);

  // Exact, case-sensitive comparison of the whole origin ("scheme://host[:port]").
  bool allows(std::string_view origin) const;

  // Headers for an actual response to a request from `origin`; none when it is not allowed.
  std::vector<std::pair<std::string, std::string>> response_headers(std::string_view origin) const;

  // Headers answering a preflight; none when the origin is not allowed.
  std::vector<std::pair<std::string, std::string>> preflight_headers(std::string_view origin) const;

  const std::vector<std::string>& origins() const { return origins_; }

 private:
  std::vector<std::string> origins_;
};

}  // namespace tarvel::sim
