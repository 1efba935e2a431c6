#pragma once
// Access tokens (signed JWTs), identity tokens and single-use, rotating refresh tokens.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "simulator/auth/account_directory.hpp"
#include "simulator/auth/jwt.hpp"
#include "simulator/http/api.hpp"
#include "simulator/http/clock.hpp"
#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

struct TokenSettings {
  std::int64_t access_lifetime_s = 900;
  std::int64_t refresh_lifetime_s = 30LL * 24 * 3600;
};

class TokenService {
 public:
  TokenService(const AccountDirectory& accounts, JwtSigner signer, TokenSettings settings,
               Clock clock);

  // A new token response for `account`; its refresh token starts a new sign-in session
  // `session_id` (revoked as a whole by sign-out).
  nlohmann::json issue(const Account& account, const std::string& session_id);

  // Uses `refresh_token` up and answers a new token response. Refused (401) when the token
  // is unknown, used, expired, or belongs to another organisation than `org_id` (when given).
  ServiceResult<nlohmann::json> refresh(std::string_view refresh_token, std::string_view org_id);

  // Every refresh token of the sign-in session.
  void revoke_session(std::string_view session_id);

  // The caller of a bearer token.
  std::expected<Principal, std::string> verify_access_token(std::string_view token) const;

  // The check of every authenticated route: the bearer token (401) and the
  // X-Enterprise-Id header against the token's organisation (403).
  ServiceResult<Principal> authenticate(const std::map<std::string, std::string>& headers) const;

  const TokenSettings& settings() const { return settings_; }

 private:
  struct RefreshGrant {
    std::string user_id;
    std::string org_id;
    std::string session_id;
    std::int64_t expires_at_ms;
  };

  const AccountDirectory& accounts_;
  JwtSigner signer_;
  TokenSettings settings_;
  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, RefreshGrant, std::less<>> refresh_grants_;
};

}  // namespace tarvel::sim
