#pragma once
// The sign-in family of the control plane: password sign-in, refresh, sign-out, SSO
// (enforcement lookup, the provider stand-in, ticket exchange), launcher handoff and the
// application access check.
//
// SSO runs as with a real provider: the provider's page signs the member in and answers a
// one-time code bound to the provider and the console's return address; the callback takes
// only such a code, and answers the console a one-time ticket for the tokens.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "simulator/auth/account_directory.hpp"
#include "simulator/auth/login_throttle.hpp"
#include "simulator/auth/ticket_store.hpp"
#include "simulator/auth/token_service.hpp"
#include "simulator/faults/fault_injector.hpp"
#include "simulator/http/api.hpp"
#include "simulator/http/cors_policy.hpp"

namespace tarvel::sim {

struct AuthServiceOptions {
  std::int64_t sso_ticket_lifetime_ms = 60'000;
  std::int64_t provider_code_lifetime_ms = 60'000;
  std::int64_t launcher_ticket_lifetime_ms = 300'000;
  // Consecutive failed password sign-ins of one account that raise a session anomaly.
  int anomaly_after_failures = 5;
  // At most one session anomaly notice per account in this time.
  std::int64_t anomaly_notice_interval_ms = std::int64_t{15} * 60'000;
  // Failed password sign-ins (on the sign-in route or the SSO provider page) before the
  // account, or the client address, is slowed down to one attempt per interval.
  ThrottleRule account_throttle{5, 60'000};
  ThrottleRule address_throttle{20, 3'000};
};

class AuthService {
 public:
  // `consoles`: the origins the SSO pages may send the browser back to (console_origins()).
  AuthService(const AccountDirectory& accounts, TokenService& tokens, const CorsPolicy& consoles,
              FaultInjector& faults, EventHub& events, Clock clock,
              AuthServiceOptions options = {});

  void register_routes(ApiRouter& router);

  // Simulator control: a launcher ticket for the account, as a launcher would obtain it.
  ServiceResult<nlohmann::json> mint_launcher_ticket(const nlohmann::json& request);

  ApiResponse headless_login(const ApiRequest& request);
  ApiResponse refresh(const ApiRequest& request);
  ApiResponse logout(const ApiRequest& request);
  ApiResponse enforce_status(const ApiRequest& request) const;
  ApiResponse sso_authorize(const ApiRequest& request) const;
  ApiResponse sso_provider_sign_in(const ApiRequest& request);
  ApiResponse sso_callback(const ApiRequest& request);
  ApiResponse sso_exchange(const ApiRequest& request);
  ApiResponse launcher_handoff(const ApiRequest& request);
  static ApiResponse product_access(const ApiRequest& request);

 private:
  ApiResponse signed_in(const Account& account, nlohmann::json extra = nlohmann::json::object());
  void count_failure(const Account& account);
  // Nothing when the caller may try a password now; else the 429 to answer.
  std::optional<ApiResponse> throttled(const ApiRequest& request, const Account* account);
  void record_password_failure(const ApiRequest& request, const Account* account);
  std::string company_name(std::string_view org_id) const;

  const AccountDirectory& accounts_;
  TokenService& tokens_;
  const CorsPolicy& origins_;
  FaultInjector& faults_;
  EventHub& events_;
  Clock clock_;
  AuthServiceOptions options_;
  // What the provider's page vouched for, until the callback takes it.
  struct ProviderCode {
    std::string provider;
    std::string return_to;
    std::string slug;
    std::string mailbox;
    std::string state;
  };
  TicketStore<ProviderCode> provider_codes_;
  TicketStore<std::string> sso_tickets_;       // ticket → user id
  TicketStore<std::string> launcher_tickets_;  // ticket → user id
  LoginThrottle account_attempts_;             // by user id
  LoginThrottle address_attempts_;             // by client address
  std::mutex failures_mutex_;
  std::map<std::string, int> failures_;               // user id → consecutive failed sign-ins
  std::map<std::string, std::int64_t> last_anomaly_;  // user id → when its last notice went out
};

// The value of one cookie in a Cookie header, or "".
std::string cookie_value(std::string_view cookie_header, std::string_view name);

}  // namespace tarvel::sim
