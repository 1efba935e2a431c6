/*
 * Issues random tickets that each stand for a Principal and exchanges a ticket for that Principal
 * once, with expiry and single use left to the TicketStore.
 */
#include "simulator/auth/stream_tickets.hpp"

#include "simulator/auth/jwt.hpp"

namespace tarvel::sim {

StreamTickets::StreamTickets(Clock clock) : tickets_(std::move(clock), kLifetimeMs) {}

nlohmann::json StreamTickets::issue(const Principal& principal) {
  std::string ticket = random_hex(20);
  tickets_.put(ticket, principal);
  return {{"ticket", ticket}, {"expiresIn", kLifetimeMs / 1000}};
}

std::optional<Principal> StreamTickets::take(std::string_view ticket) {
  return tickets_.take(ticket);
}

void StreamTickets::register_route(
    ApiRouter& router, std::function<std::optional<ServiceError>(const Principal&)> access) {
  // The handler keeps `this`, so this object must live as long as the route can be called.
  router.add("POST", "/buyer/cluster/events/ticket", Access::Authenticated,
             [this, access = std::move(access)](const ApiRequest& request) {
               // An empty `access` means no further check; calling an empty std::function would
               // throw.
               if (access) {
                 if (auto refusal = access(*request.principal)) {
                   return ApiResponse::error(refusal->status, refusal->message, refusal->code);
                 }
               }
               return ApiResponse::json(issue(*request.principal));
             });
}

}  // namespace tarvel::sim
