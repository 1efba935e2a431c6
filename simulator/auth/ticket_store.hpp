#pragma once
// One-time tickets: each can be taken once, and only before it expires.

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "simulator/http/clock.hpp"

namespace tarvel::sim {

template <typename Payload>
class TicketStore {
 public:
  TicketStore(Clock clock, std::int64_t lifetime_ms)
      : clock_(std::move(clock)), lifetime_ms_(lifetime_ms) {}

  // Keeps `payload` under `ticket`; returns the expiry in ms since the epoch.
  std::int64_t put(std::string ticket, Payload payload) {
    std::lock_guard lock(mutex_);
    std::int64_t now = clock_();
    std::erase_if(tickets_, [now](const auto& entry) { return entry.second.expires_at <= now; });
    std::int64_t expires_at = now + lifetime_ms_;
    tickets_.insert_or_assign(std::move(ticket), Entry{std::move(payload), expires_at});
    return expires_at;
  }

  // The payload, removed from the store; nothing when unknown, used or expired.
  std::optional<Payload> take(std::string_view ticket) {
    std::lock_guard lock(mutex_);
    auto it = tickets_.find(ticket);
    if (it == tickets_.end()) {
      return std::nullopt;
    }
    Entry entry = std::move(it->second);
    tickets_.erase(it);
    if (entry.expires_at <= clock_()) {
      return std::nullopt;
    }
    return std::move(entry.payload);
  }

 private:
  struct Entry {
    Payload payload;
    std::int64_t expires_at;
  };
  Clock clock_;
  std::int64_t lifetime_ms_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> tickets_;
};

}  // namespace tarvel::sim
