#pragma once
// Tickets that open the event stream. A browser's event source can send no header, so the
// stream is opened by address; an access token there would end up in logs and histories.
// Instead the console asks for a ticket with its bearer token (POST
// /buyer/cluster/events/ticket) and opens the stream with it: single-use, valid for seconds,
// good for nothing else.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "simulator/auth/ticket_store.hpp"
#include "simulator/http/api.hpp"
#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

class StreamTickets {
 public:
  static constexpr std::int64_t kLifetimeMs = 30'000;

  explicit StreamTickets(Clock clock);

  // {"ticket", "expiresIn" (seconds)}: opens one stream as `principal`.
  nlohmann::json issue(const Principal& principal);
  // The caller the ticket was issued to; nothing when unknown, used or expired.
  std::optional<Principal> take(std::string_view ticket);

  // The ticket route, refused (like the stream itself) to callers without `access`.
  void register_route(ApiRouter& router,
                      std::function<std::optional<ServiceError>(const Principal&)> access);

 private:
  TicketStore<Principal> tickets_;
};

}  // namespace tarvel::sim
