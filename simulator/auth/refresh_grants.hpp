#pragma once
// The refresh tokens the token service has handed out, and those already used (kept to
// notice a second use). Indexed by expiry, so that pruning takes only what has expired, and
// by sign-in session, so that ending one touches only its own tokens. Each account holds a
// bounded number of live grants: beyond it, the one that expires first is dropped.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace tarvel::sim {

struct RefreshGrant {
  std::string user_id;
  std::string org_id;
  std::string session_id;
  std::int64_t expires_at_ms = 0;
};

struct UsedRefresh {
  std::string session_id;
  std::int64_t used_at_ms = 0;
  std::int64_t forget_at_ms = 0;  // when it could no longer have been used anyway
};

// Not thread-safe: the token service guards it.
class RefreshGrants {
 public:
  explicit RefreshGrants(std::size_t max_per_account) : max_per_account_(max_per_account) {}

  void add(const std::string& token, RefreshGrant grant);
  const RefreshGrant* find(std::string_view token) const;
  const UsedRefresh* find_used(std::string_view token) const;
  // Moves the grant to the used tokens and answers it; nothing when it is not a live grant.
  std::optional<RefreshGrant> use(std::string_view token, std::int64_t now_ms);
  // Forgets every token, live or used, of the sign-in session.
  void end_session(std::string_view session_id);
  // Drops grants and used tokens whose time is up, earliest first.
  void prune(std::int64_t now_ms);

  bool knows_session(std::string_view session_id) const;
  std::size_t live_count() const { return grants_.size(); }
  std::size_t used_count() const { return used_.size(); }

 private:
  using Timed = std::pair<std::int64_t, std::string>;  // (time, token)

  void erase_grant(std::map<std::string, RefreshGrant, std::less<>>::iterator it);
  void erase_used(std::map<std::string, UsedRefresh, std::less<>>::iterator it);
  void forget_in_session(const std::string& session_id, const std::string& token);

  std::size_t max_per_account_;
  std::map<std::string, RefreshGrant, std::less<>> grants_;
  std::set<Timed> grants_by_expiry_;
  std::map<std::string, std::set<Timed>, std::less<>> grants_by_user_;  // expiry-ordered
  std::map<std::string, UsedRefresh, std::less<>> used_;
  std::set<Timed> used_by_forget_;
  std::map<std::string, std::set<std::string>, std::less<>> tokens_by_session_;  // live and used
};

}  // namespace tarvel::sim
