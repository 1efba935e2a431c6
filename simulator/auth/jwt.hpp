#pragma once
// Compact JSON Web Tokens signed with HMAC-SHA256 ("HS256").

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarvel::sim {

std::string base64url_encode(std::string_view bytes);
std::expected<std::string, std::string> base64url_decode(std::string_view text);

class JwtSigner {
 public:
  explicit JwtSigner(std::string secret);

  std::string sign(const nlohmann::json& claims) const;

  // Checks the form, the algorithm (only HS256 is accepted), the signature (in constant
  // time) and the expiry: a token whose `exp` (seconds) is at or before `now_seconds` is
  // refused. Returns the claims.
  std::expected<nlohmann::json, std::string> verify(std::string_view token,
                                                    std::int64_t now_seconds) const;

 private:
  std::string mac(std::string_view signing_input) const;
  std::string secret_;
};

// Whether two secrets are equal, compared in time that does not depend on where they differ.
bool same_secret(std::string_view a, std::string_view b);

// `count` random bytes from the system's cryptographic generator.
std::string random_bytes(std::size_t count);
// Lower-case hex of `count` random bytes.
std::string random_hex(std::size_t count);

}  // namespace tarvel::sim
