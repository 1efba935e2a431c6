/*
 * Signs access and identity tokens, rotates refresh tokens and ends sign-ins. issue stores a grant
 * under a session id; refresh spends that grant and calls issue with the same id, so a chain of
 * rotations remains one session. A signed token cannot be recalled, so revoke_session notes the
 * session id and verify_access_token looks it up. One non-recursive mutex guards grants, ended
 * sessions and watchers, which is why issue, revoke_session and the watchers' callbacks must be
 * called with it released.
 */
#include "simulator/auth/token_service.hpp"

#include <vector>

namespace tarvel::sim {
namespace {

constexpr const char* kIssuer = "tarvel-core-sim";
// Marks what a token is for, so that an identity token is never taken as a bearer token.
constexpr const char* kTokenUse = "token_use";

// The separator depends on whether anything was written yet, so {"a", "b"} gives "a b" and an
// empty list gives "".
std::string space_joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& word : words) {
    out += (out.empty() ? "" : " ") + word;
  }
  return out;
}

}  // namespace

// The directory is held by reference and must outlive the service.
TokenService::TokenService(const AccountDirectory& accounts, JwtSigner signer,
                           TokenSettings settings, Clock clock)
    : accounts_(accounts),
      signer_(std::move(signer)),
      settings_(settings),
      clock_(std::move(clock)),
      grants_(settings.max_grants_per_account) {}

nlohmann::json TokenService::issue(const Account& account, const std::string& session_id) {
  // One clock reading serves both tokens and the grant, so their times agree. Dividing drops the
  // milliseconds, so `exp` is never later than the exact time plus the access lifetime;
  // revoke_session relies on that.
  std::int64_t now_ms = clock_();
  std::int64_t now_s = now_ms / 1000;
  std::int64_t exp = now_s + settings_.access_lifetime_s;
  nlohmann::json claims = {{"iss", kIssuer},
                           {"sub", account.user_id},
                           {"email", account.email},
                           {"username", account.username},
                           {"org", account.org_id},
                           {"scopes", account.scopes},
                           {"scope", space_joined(account.scopes)},
                           {"sid", session_id},
                           {kTokenUse, "access"},
                           {"iat", now_s},
                           {"exp", exp}};
  nlohmann::json id_claims = {{"iss", kIssuer},
                              {"sub", account.user_id},
                              {"aud", "buyer-cluster"},
                              {"email", account.email},
                              {"name", account.display_name},
                              {"preferred_username", account.username},
                              {"org", account.org_id},
                              {kTokenUse, "id"},
                              {"iat", now_s},
                              {"exp", exp}};
  std::string refresh_token = random_hex(32);
  {
    std::lock_guard lock(mutex_);
    // Expired grants and ended sessions are swept here, on each issue, rather than by a timer.
    prune(now_ms);
    // Each rotation starts a full new lifetime. The default 30 days are 2,592,000 s, or
    // 2,592,000,000 ms, which needs the 64-bit type.
    grants_.add(refresh_token, RefreshGrant{account.user_id, account.org_id, session_id,
                                            now_ms + settings_.refresh_lifetime_s * 1000});
  }
  return {{"access_token", signer_.sign(claims)},
          {"refresh_token", refresh_token},
          {"id_token", signer_.sign(id_claims)},
          {"token_type", "Bearer"},
          {"expires_in", settings_.access_lifetime_s},
          {"org_id", account.org_id},
          {"scopes", account.scopes},
          {"user",
           {{"id", account.user_id},
            {"username", account.username},
            {"email", account.email},
            {"displayName", account.display_name}}}};
}

ServiceResult<nlohmann::json> TokenService::refresh(std::string_view refresh_token,
                                                    std::string_view org_id) {
  // Every failure gives this same answer, so the client cannot tell an unknown token from an
  // expired or reused one.
  const ServiceError refused{401, "会话已过期，请重新登录", "INVALID_REFRESH_TOKEN"};
  std::int64_t now_ms = clock_();
  RefreshGrant grant;
  // Carries the session out of the locked block, because revoke_session takes the same mutex.
  std::string reused_session;
  {
    std::lock_guard lock(mutex_);
    const RefreshGrant* live = grants_.find(refresh_token);
    if (live == nullptr) {
      const UsedRefresh* used = grants_.find_used(refresh_token);
      // With the default 30 s, a token used at 100,000 ms and sent again at 130,000 ms is merely
      // refused; at 130,001 ms its session is revoked.
      if (used == nullptr || now_ms - used->used_at_ms <= settings_.reuse_grace_s * 1000) {
        return std::unexpected(refused);
      }
      reused_session = used->session_id;
    } else {
      // A refresh for another organisation is refused without using the token up.
      if (!org_id.empty() && live->org_id != org_id) {
        return std::unexpected(refused);
      }
      // Finding and using the token under one lock lets only one of two simultaneous requests have
      // it. The grant is copied, so nothing points into the store after unlocking.
      grant = *grants_.use(refresh_token, now_ms);
    }
  }
  if (!reused_session.empty()) {
    revoke_session(reused_session);
    return std::unexpected(refused);
  }
  // Checked after the token was used up, so an expired one is spent as well. A token that expires
  // exactly now is already refused.
  if (grant.expires_at_ms <= now_ms) {
    return std::unexpected(refused);
  }
  // The account is read afresh, so the new tokens carry its current scopes and names, and an
  // account that is gone can no longer refresh.
  const Account* account = accounts_.account_by_id(grant.user_id);
  if (account == nullptr) {
    return std::unexpected(refused);
  }
  return issue(*account, grant.session_id);
}

std::optional<std::string> TokenService::session_of_refresh_token(
    std::string_view refresh_token) const {
  std::lock_guard lock(mutex_);
  if (const RefreshGrant* grant = grants_.find(refresh_token)) {
    return grant->session_id;
  }
  if (const UsedRefresh* used = grants_.find_used(refresh_token)) {
    return used->session_id;
  }
  return std::nullopt;
}

bool TokenService::knows_session(std::string_view session_id) const {
  std::lock_guard lock(mutex_);
  return grants_.knows_session(session_id);
}

std::size_t TokenService::live_refresh_tokens() const {
  std::lock_guard lock(mutex_);
  return grants_.live_count();
}

struct TokenService::Watcher {
  std::function<void()> on_end;
};

// Ties a watcher's registration to an object's lifetime: destroying it calls unwatch. The service
// must therefore outlive its subscriptions. The watcher pointer is only compared, never followed.
class TokenService::WatchSubscription final : public Subscription {
 public:
  WatchSubscription(TokenService& owner, std::string session_id, const Watcher* watcher)
      : owner_(owner), session_id_(std::move(session_id)), watcher_(watcher) {}
  ~WatchSubscription() override { owner_.unwatch(session_id_, watcher_); }
  WatchSubscription(const WatchSubscription&) = delete;
  WatchSubscription& operator=(const WatchSubscription&) = delete;

 private:
  TokenService& owner_;
  std::string session_id_;
  const Watcher* watcher_;
};

void TokenService::revoke_session(std::string_view session_id) {
  // The shared pointers keep each watcher alive during its callback, even when that callback
  // destroys the subscription and unwatch erases the map entry.
  std::vector<std::shared_ptr<Watcher>> told;
  {
    std::lock_guard lock(mutex_);
    grants_.end_session(session_id);
    // Tokens issued before this moment expire no later than now plus the access lifetime, so the
    // entry outlasts them all.
    revoked_sessions_.insert_or_assign(std::string(session_id),
                                       clock_() + settings_.access_lifetime_s * 1000);
    // Watchers stay registered until their subscription is destroyed, so revoking the same session
    // again calls them again.
    auto [first, last] = watchers_.equal_range(session_id);
    for (auto it = first; it != last; ++it) {
      told.push_back(it->second);
    }
  }
  // Outside the lock: a watcher may well unsubscribe in response.
  for (const auto& watcher : told) {
    watcher->on_end();
  }
}

std::unique_ptr<Subscription> TokenService::watch_session(const std::string& session_id,
                                                          std::function<void()> on_end) {
  auto watcher = std::make_shared<Watcher>(Watcher{std::move(on_end)});
  bool ended = false;
  {
    // Checking and registering under one lock leaves no gap: an earlier revocation shows in
    // `ended`, and a later one finds the watcher in the map.
    std::lock_guard lock(mutex_);
    ended = revoked_sessions_.contains(session_id);
    watchers_.emplace(session_id, watcher);
  }
  // Runs before the subscription is returned, so the callback must not count on the caller already
  // holding it.
  if (ended) {
    watcher->on_end();
  }
  return std::make_unique<WatchSubscription>(*this, session_id, watcher.get());
}

void TokenService::unwatch(const std::string& session_id, const Watcher* watcher) {
  std::lock_guard lock(mutex_);
  auto [first, last] = watchers_.equal_range(session_id);
  for (auto it = first; it != last; ++it) {
    // Several watchers can share a session id, so the address picks out the right one.
    if (it->second.get() == watcher) {
      watchers_.erase(it);
      return;
    }
  }
}

void TokenService::prune(std::int64_t now_ms) {
  grants_.prune(now_ms);
  std::erase_if(revoked_sessions_, [now_ms](const auto& entry) { return entry.second <= now_ms; });
}

std::expected<Principal, std::string> TokenService::verify_access_token(
    std::string_view token) const {
  auto claims = signer_.verify(token, clock_() / 1000);
  if (!claims) {
    return std::unexpected(claims.error());
  }
  Principal principal;
  // at() and get() throw when a required claim is missing or has the wrong type, which the handler
  // turns into a refusal. The claims read with value() may be missing and then get their default.
  try {
    if (claims->at(kTokenUse).get<std::string>() != "access") {
      return std::unexpected("not an access token");
    }
    principal.user_id = claims->at("sub").get<std::string>();
    principal.org_id = claims->at("org").get<std::string>();
    principal.session_id = claims->at("sid").get<std::string>();
    principal.expires_at_ms = claims->at("exp").get<std::int64_t>() * 1000;
    principal.email = claims->value("email", "");
    principal.username = claims->value("username", "");
    principal.scopes = claims->value("scopes", std::vector<std::string>{});
  } catch (const nlohmann::json::exception&) {
    return std::unexpected("token claims incomplete");
  }
  // The signature is checked before locking, so the mutex is held just for the lookup.
  std::lock_guard lock(mutex_);
  if (revoked_sessions_.contains(principal.session_id)) {
    return std::unexpected("signed out");
  }
  return principal;
}

ServiceResult<Principal> TokenService::authenticate(
    const std::map<std::string, std::string>& headers) const {
  auto auth = headers.find("authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // "Bearer " has 7 characters, so a value needs at least 8 to hold a token. The header map is
  // searched by lower-case names and must be filled that way.
  if (auth == headers.end() || auth->second.size() <= kBearer.size() ||
      !equals_ignoring_case(std::string_view(auth->second).substr(0, kBearer.size()), kBearer)) {
    return std::unexpected(ServiceError{401, "未登录或登录已过期", "UNAUTHENTICATED"});
  }
  auto principal = verify_access_token(std::string_view(auth->second).substr(kBearer.size()));
  if (!principal) {
    return std::unexpected(ServiceError{401, "未登录或登录已过期", "UNAUTHENTICATED"});
  }
  auto enterprise = headers.find("x-enterprise-id");
  if (enterprise == headers.end() || enterprise->second.empty()) {
    return std::unexpected(
        ServiceError{403, "缺少企业标识 X-Enterprise-Id", "ENTERPRISE_REQUIRED"});
  }
  // The organisation comes from the signed token; the header must merely agree with it, character
  // for character.
  if (enterprise->second != principal->org_id) {
    return std::unexpected(ServiceError{403, "无权访问该企业", "ENTERPRISE_MISMATCH"});
  }
  return *principal;
}

}  // namespace tarvel::sim
