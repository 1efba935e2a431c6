#pragma once
// Access tokens (signed JWTs), identity tokens and single-use, rotating refresh tokens.
//
// A refresh token used a second time means that two parties hold it, and one of them may
// have stolen it: the whole sign-in it belongs to is revoked. Two console windows that
// refresh at the same moment also send the same token twice, a moment apart; a second use
// within `reuse_grace_s` of the first is only refused (the window then adopts the tokens the
// other one stored), so that they do not sign each other out.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "simulator/auth/account_directory.hpp"
#include "simulator/auth/jwt.hpp"
#include "simulator/auth/refresh_grants.hpp"
#include "simulator/http/api.hpp"
#include "simulator/http/clock.hpp"
#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

struct TokenSettings {
  std::int64_t access_lifetime_s = 900;
  std::int64_t refresh_lifetime_s = 30LL * 24 * 3600;
  std::int64_t reuse_grace_s = 30;
  // Live refresh tokens (sign-ins) one account may hold; beyond it the one expiring first goes.
  std::size_t max_grants_per_account = 100;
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
  // A used token that comes back after the grace time revokes its sign-in.
  ServiceResult<nlohmann::json> refresh(std::string_view refresh_token, std::string_view org_id);

  // The sign-in session a refresh token (unused, or used within its lifetime) belongs to.
  std::optional<std::string> session_of_refresh_token(std::string_view refresh_token) const;
  // Whether the session has refresh tokens, live or used, that have not expired.
  bool knows_session(std::string_view session_id) const;

  std::size_t live_refresh_tokens() const;

  // Ends the sign-in session: its refresh tokens and its access tokens stop working, and
  // its watchers are told.
  void revoke_session(std::string_view session_id);

  // Calls `on_end` (on the revoking thread, or at once when the session has already ended)
  // when the sign-in session is revoked, until the answer is destroyed.
  [[nodiscard]] std::unique_ptr<Subscription> watch_session(const std::string& session_id,
                                                            std::function<void()> on_end);

  // The caller of a bearer token: a valid, unexpired access token (never an identity token)
  // of a sign-in that has not ended.
  std::expected<Principal, std::string> verify_access_token(std::string_view token) const;

  // The check of every authenticated route: the bearer token (401) and the
  // X-Enterprise-Id header against the token's organisation (403).
  ServiceResult<Principal> authenticate(const std::map<std::string, std::string>& headers) const;

  const TokenSettings& settings() const { return settings_; }

 private:
  struct Watcher;
  class WatchSubscription;

  void prune(std::int64_t now_ms);  // with mutex_ held
  void unwatch(const std::string& session_id, const Watcher* watcher);

  const AccountDirectory& accounts_;
  JwtSigner signer_;
  TokenSettings settings_;
  Clock clock_;
  mutable std::mutex mutex_;
  RefreshGrants grants_;
  // Ended sessions, kept until the last access token issued for them has expired.
  std::map<std::string, std::int64_t, std::less<>> revoked_sessions_;
  std::multimap<std::string, std::shared_ptr<Watcher>, std::less<>> watchers_;
};

}  // namespace tarvel::sim
