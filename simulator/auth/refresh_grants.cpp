/*
 * Keeps live grants and used tokens in two maps, with side indexes by time, account and session
 * that must change along with them. Entries leave the maps only through erase_grant and
 * erase_used, which also clear the indexes. A token stays listed under its session while either
 * map holds it.
 */
#include "simulator/auth/refresh_grants.hpp"

namespace tarvel::sim {

void RefreshGrants::add(const std::string& token, RefreshGrant grant) {
  auto& of_user = grants_by_user_[grant.user_id];
  of_user.emplace(grant.expires_at_ms, token);
  grants_by_expiry_.emplace(grant.expires_at_ms, token);
  tokens_by_session_[grant.session_id].insert(token);
  // Moved last, because the index updates above still read the grant's fields.
  grants_.insert_or_assign(token, std::move(grant));
  while (of_user.size() > max_per_account_) {
    // The dropped grant can be the one just added: with a limit of 2 and expiries 100 and 200, a
    // new grant expiring at 50 goes at once.
    erase_grant(grants_.find(of_user.begin()->second));
  }
}

const RefreshGrant* RefreshGrants::find(std::string_view token) const {
  auto it = grants_.find(token);
  return it == grants_.end() ? nullptr : &it->second;
}

const UsedRefresh* RefreshGrants::find_used(std::string_view token) const {
  auto it = used_.find(token);
  return it == used_.end() ? nullptr : &it->second;
}

std::optional<RefreshGrant> RefreshGrants::use(std::string_view token, std::int64_t now_ms) {
  auto it = grants_.find(token);
  if (it == grants_.end()) {
    return std::nullopt;
  }
  RefreshGrant grant = it->second;
  std::string key = it->first;
  // This also unlists the token from its session, so it is listed again below as a used one. The
  // grant and key are copied first because the iterator ends here.
  erase_grant(it);
  if (auto old = used_.find(key); old != used_.end()) {
    erase_used(old);
  }
  used_.emplace(key, UsedRefresh{grant.session_id, now_ms, grant.expires_at_ms});
  used_by_forget_.emplace(grant.expires_at_ms, key);
  tokens_by_session_[grant.session_id].insert(key);
  return grant;
}

void RefreshGrants::end_session(std::string_view session_id) {
  auto session = tokens_by_session_.find(session_id);
  if (session == tokens_by_session_.end()) {
    return;
  }
  // Taking the set out first lets the erase helpers find no session entry, so they cannot alter
  // the set while this loop walks it.
  std::set<std::string> tokens = std::move(session->second);
  tokens_by_session_.erase(session);
  for (const auto& token : tokens) {
    if (auto grant = grants_.find(token); grant != grants_.end()) {
      erase_grant(grant);
    }
    if (auto used = used_.find(token); used != used_.end()) {
      erase_used(used);
    }
  }
}

void RefreshGrants::prune(std::int64_t now_ms) {
  // A time equal to now_ms counts as up. Both indexes are sorted by time, so each loop stops at
  // the first entry still to be kept.
  while (!grants_by_expiry_.empty() && grants_by_expiry_.begin()->first <= now_ms) {
    erase_grant(grants_.find(grants_by_expiry_.begin()->second));
  }
  while (!used_by_forget_.empty() && used_by_forget_.begin()->first <= now_ms) {
    erase_used(used_.find(used_by_forget_.begin()->second));
  }
}

bool RefreshGrants::knows_session(std::string_view session_id) const {
  return tokens_by_session_.contains(session_id);
}

void RefreshGrants::erase_grant(std::map<std::string, RefreshGrant, std::less<>>::iterator it) {
  const auto& [token, grant] = *it;
  grants_by_expiry_.erase({grant.expires_at_ms, token});
  if (auto of_user = grants_by_user_.find(grant.user_id); of_user != grants_by_user_.end()) {
    of_user->second.erase({grant.expires_at_ms, token});
    if (of_user->second.empty()) {
      grants_by_user_.erase(of_user);
    }
  }
  // Copied because token and grant refer into the map node that the next erase destroys.
  std::string session = grant.session_id;
  std::string key = token;
  grants_.erase(it);
  if (!used_.contains(key)) {
    forget_in_session(session, key);
  }
}

void RefreshGrants::erase_used(std::map<std::string, UsedRefresh, std::less<>>::iterator it) {
  used_by_forget_.erase({it->second.forget_at_ms, it->first});
  std::string session = it->second.session_id;
  std::string key = it->first;
  used_.erase(it);
  if (!grants_.contains(key)) {
    forget_in_session(session, key);
  }
}

void RefreshGrants::forget_in_session(const std::string& session_id, const std::string& token) {
  auto session = tokens_by_session_.find(session_id);
  if (session == tokens_by_session_.end()) {
    return;
  }
  session->second.erase(token);
  // Empty sets are removed so that knows_session answers true only while a token remains.
  if (session->second.empty()) {
    tokens_by_session_.erase(session);
  }
}

}  // namespace tarvel::sim
