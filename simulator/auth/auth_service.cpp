/*
 * Handles sign-in, token refresh and sign-out for the simulator, together with the SSO round trip
 * and the launcher's ticket hand-off. Each successful sign-in ends in signed_in(), which issues
 * tokens under a new session id and sets that id as a cookie. SSO runs in steps: the authorize
 * page posts back its form, a provider code leads to the callback, and the callback issues a
 * ticket that sso_exchange turns into tokens. Launcher tickets go from mint_launcher_ticket to
 * launcher_handoff in the same way. Password checks on both sign-in paths share the same throttles
 * for account and client address.
 */
#include "simulator/auth/auth_service.hpp"

#include <algorithm>
#include <set>

#include "simulator/auth/return_origin.hpp"
#include "simulator/auth/sso_provider_page.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace {

constexpr std::string_view kSessionCookie = "tarvel_sid";
constexpr const char* kLoginFailed = "登录失败，请检查公司名称、用户名和密码";
constexpr const char* kNotAuthorized = "当前账号未获授权使用此应用，请联系管理员单独授权。";

// Strips spaces, tabs and line ends from both ends; text made of nothing else becomes empty, so
// the handlers' checks for empty fields catch it too.
std::string trimmed(std::string_view text) {
  auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return "";
  }
  auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// A body that is no object, a missing key and a value of another type all read as "", which lets
// handlers test just for empty text.
std::string text_field(const nlohmann::json& body, const char* key) {
  if (!body.is_object()) {
    return "";
  }
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : "";
}

// Accepts 40 hex digits in either case, the form that tickets minted with random_hex(20) must have
// to be redeemed.
bool is_hex_ticket(std::string_view ticket) {
  return ticket.size() == 40 && std::ranges::all_of(ticket, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

ApiResponse html(int status, std::string body) {
  ApiResponse response;
  response.status = status;
  response.raw = std::move(body);
  response.content_type = "text/html; charset=utf-8";
  // These pages can repeat what the user typed and the state of one sign-in, so they must not be
  // kept in a cache.
  response.headers.emplace_back("Cache-Control", "no-store");
  // The provider page checks that its form comes from itself by the Origin header, which a
  // browser sends as "null" under "no-referrer"; "same-origin" still tells other sites nothing.
  response.headers.emplace_back("Referrer-Policy", "same-origin");
  return response;
}

// The console's nonce travels through the provider and back; it is opaque here, but kept to
// what a nonce is made of, so that it cannot carry markup or other parameters.
bool is_valid_state(std::string_view state) {
  // An empty state passes, since all_of holds for no characters, and the handlers then leave the
  // parameter out. The permitted characters need no escaping in a URL, which is why state is later
  // appended to queries as it is.
  return state.size() <= 128 && std::ranges::all_of(state, [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                  c == '-' || c == '_';
         });
}

// The default 302 suits answers to a GET. After a form post the caller passes 303, which makes the
// browser fetch the target with GET.
ApiResponse redirect(std::string location, int status = 302) {
  ApiResponse response;
  response.status = status;
  response.raw = "";
  response.content_type = "text/plain; charset=utf-8";
  response.headers.emplace_back("Location", std::move(location));
  response.headers.emplace_back("Cache-Control", "no-store");
  return response;
}

}  // namespace

// Looks through the header pair by pair and returns the first value whose name matches exactly,
// case included. For "a=1; tarvel_sid=x" the first round drops "a=1", the second strips the space
// and returns "x". No match gives "".
std::string cookie_value(std::string_view cookie_header, std::string_view name) {
  while (!cookie_header.empty()) {
    auto semicolon = cookie_header.find(';');
    std::string_view pair = cookie_header.substr(0, semicolon);
    cookie_header = semicolon == std::string_view::npos ? std::string_view{}
                                                        : cookie_header.substr(semicolon + 1);
    // A pair of nothing but spaces makes the search return npos; taking the smaller of that and
    // the size empties the pair and keeps remove_prefix within bounds.
    pair.remove_prefix(std::min(pair.find_first_not_of(' '), pair.size()));
    auto eq = pair.find('=');
    if (eq != std::string_view::npos && pair.substr(0, eq) == name) {
      return std::string(pair.substr(eq + 1));
    }
  }
  return "";
}

// Provider codes, SSO tickets and launcher tickets have a store and a lifetime each, so one kind
// can't be redeemed in place of another. All stores and both throttles are given the same clock.
AuthService::AuthService(const AccountDirectory& accounts, TokenService& tokens,
                         const CorsPolicy& consoles, FaultInjector& faults, EventHub& events,
                         Clock clock, AuthServiceOptions options)
    : accounts_(accounts),
      tokens_(tokens),
      origins_(consoles),
      faults_(faults),
      events_(events),
      clock_(clock),
      options_(options),
      provider_codes_(clock, options.provider_code_lifetime_ms),
      sso_tickets_(clock, options.sso_ticket_lifetime_ms),
      launcher_tickets_(clock, options.launcher_ticket_lifetime_ms),
      account_attempts_(clock, options.account_throttle),
      address_attempts_(clock, options.address_throttle) {}

// The handlers capture this object, so it must outlive the router's use of them. The sign-in
// routes are public because their callers have no valid access token yet, or may no longer have
// one.
void AuthService::register_routes(ApiRouter& router) {
  router.add("POST", "/auth/headless-login", Access::Public,
             [this](const ApiRequest& r) { return headless_login(r); });
  router.add("POST", "/auth/refresh", Access::Public,
             [this](const ApiRequest& r) { return refresh(r); });
  router.add("POST", "/auth/logout", Access::Public,
             [this](const ApiRequest& r) { return logout(r); });
  router.add("GET", "/auth/sso/enforce-status", Access::Public,
             [this](const ApiRequest& r) { return enforce_status(r); });
  router.add("GET", "/auth/sso/{provider}/authorize", Access::Public,
             [this](const ApiRequest& r) { return sso_authorize(r); });
  router.add("POST", "/auth/sso/{provider}/authorize", Access::Public,
             [this](const ApiRequest& r) { return sso_provider_sign_in(r); });
  router.add("GET", "/auth/sso/{provider}/callback", Access::Public,
             [this](const ApiRequest& r) { return sso_callback(r); });
  router.add("POST", "/auth/sso/exchange", Access::Public,
             [this](const ApiRequest& r) { return sso_exchange(r); });
  router.add("POST", "/auth/launcher-handoff", Access::Public,
             [this](const ApiRequest& r) { return launcher_handoff(r); });
  // The route has to stay Authenticated: product_access dereferences request.principal without
  // testing it.
  router.add("GET", "/platform/products/{productId}/access", Access::Authenticated,
             [](const ApiRequest& r) { return product_access(r); });
}

// The same session id goes into the tokens and the cookie, which is how logout can find the
// sign-in from either of them.
ApiResponse AuthService::signed_in(const Account& account, nlohmann::json extra) {
  std::string session_id = random_hex(16);
  nlohmann::json body = tokens_.issue(account, session_id);
  // Fields in `extra` replace those of the same name from the token service, such as an expires_at
  // given by launcher_handoff.
  body.update(extra);
  ApiResponse response = ApiResponse::json(std::move(body));
  // Lets sign-out end this sign-in's refresh tokens; the console sends cookies on the
  // sign-in family of requests.
  response.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + session_id +
                                                  "; Path=/api/v1/auth; HttpOnly; SameSite=Lax");
  return response;
}

// Named in the console's question whether to take a sign-in nobody asked for there.
std::string AuthService::company_name(std::string_view org_id) const {
  // An organisation id without a company is shown as the id itself, so the field is never missing
  // from the answer.
  const Company* company = accounts_.company_by_org(org_id);
  return company != nullptr ? company->name : std::string(org_id);
}

// Counts wrong passwords per account and publishes "session.anomaly" when the threshold is
// reached. With a threshold of 3, the third failure resets the count and may send a notice, and
// the next notice needs three more failures. A successful password login also resets the count.
void AuthService::count_failure(const Account& account) {
  int failures = 0;
  bool notify = false;
  {
    std::lock_guard lock(failures_mutex_);
    failures = ++failures_[account.user_id];
    if (failures >= options_.anomaly_after_failures) {
      // The count starts again even when the notice below is held back by the interval, so a later
      // notice reports a fresh run of failures and not a growing total.
      failures_.erase(account.user_id);
      // Someone who keeps guessing must not flood every member's notifications.
      std::int64_t now = clock_();
      auto last = last_anomaly_.find(account.user_id);
      notify =
          last == last_anomaly_.end() || now - last->second >= options_.anomaly_notice_interval_ms;
      if (notify) {
        last_anomaly_[account.user_id] = now;
      }
    }
  }
  // Publishing happens after the lock is released, so the event hub's work does not hold up other
  // logins waiting for failures_mutex_.
  if (notify) {
    events_.publish({account.org_id,
                     "session.anomaly",
                     {{"userId", account.user_id},
                      {"username", account.username},
                      {"failedAttempts", failures},
                      {"message", "账号 " + account.username + " 连续 " + std::to_string(failures) +
                                      " 次密码登录失败"}}});
  }
}

// Returns nothing when the attempt may go ahead, or a finished 429 answer. The longer of the two
// waits applies, and for an unknown account only the address counts.
std::optional<ApiResponse> AuthService::throttled(const ApiRequest& request,
                                                  const Account* account) {
  std::int64_t wait = address_attempts_.wait_ms(request.client_address);
  if (account != nullptr) {
    wait = std::max(wait, account_attempts_.wait_ms(account->user_id));
  }
  if (wait <= 0) {
    return std::nullopt;
  }
  // Rounds up to whole seconds, so a client that waits as told does not come back too early: 1 ms
  // gives 1, 1000 ms gives 1 and 1001 ms gives 2.
  std::int64_t seconds = (wait + 999) / 1000;
  ApiResponse response = ApiResponse::json(
      {{"message", "登录尝试过于频繁，请 " + std::to_string(seconds) + " 秒后再试"},
       {"code", "TOO_MANY_ATTEMPTS"},
       {"retryAfterSeconds", seconds}},
      429);
  response.headers.emplace_back("Retry-After", std::to_string(seconds));
  return response;
}

// Guesses at unknown names have no account to be charged to, so they count against the client
// address alone.
void AuthService::record_password_failure(const ApiRequest& request, const Account* account) {
  address_attempts_.record_failure(request.client_address);
  if (account != nullptr) {
    account_attempts_.record_failure(account->user_id);
  }
}

// An unknown company, an unknown user and a wrong password get the same 401 text and code, and
// keeping them alike stops the answer from telling which part was wrong. The password is used
// untrimmed, because spaces may belong to it.
ApiResponse AuthService::headless_login(const ApiRequest& request) {
  std::string company_name = trimmed(text_field(request.body, "companyName"));
  std::string username = trimmed(text_field(request.body, "username"));
  std::string password = text_field(request.body, "password");
  if (company_name.empty() || username.empty() || password.empty()) {
    return ApiResponse::error(400, "请填写所有字段", "MISSING_CREDENTIALS");
  }
  const Company* company = accounts_.company_by_slug(company_name);
  const Account* account =
      company != nullptr ? accounts_.account(company->org_id, username) : nullptr;
  // The accounts are looked up first so that the account's own wait can be applied. A refusal
  // comes before the password is compared, so even the right password has to wait.
  if (auto refusal = throttled(request, account)) {
    return *refusal;
  }
  if (company == nullptr) {
    record_password_failure(request, nullptr);
    return ApiResponse::error(401, kLoginFailed, "INVALID_CREDENTIALS");
  }
  // Enforced SSO refuses before the password is looked at, and the attempt is not recorded as a
  // failure.
  if (company->sso_enforced) {
    return ApiResponse::error(403, "该企业已启用强制 SSO 登录,请使用第三方账号登录",
                              "SSO_ENFORCED");
  }
  if (account == nullptr || !account->password.matches(password)) {
    record_password_failure(request, account);
    if (account != nullptr) {
      count_failure(*account);
    }
    return ApiResponse::error(401, kLoginFailed, "INVALID_CREDENTIALS");
  }
  // Only the account's failures are forgotten. Those of the client address stay, so one good login
  // does not wipe out failed attempts on other accounts from the same place.
  account_attempts_.forget(account->user_id);
  {
    std::lock_guard lock(failures_mutex_);
    failures_.erase(account->user_id);
  }
  return signed_in(*account);
}

ApiResponse AuthService::refresh(const ApiRequest& request) {
  // The injected fault comes before the token is read, so the refresh token is not passed to the
  // token service and keeps its state there.
  if (faults_.refresh_unauthorized()) {
    return ApiResponse::error(401, "会话已过期，请重新登录", "INVALID_REFRESH_TOKEN");
  }
  std::string token = text_field(request.body, "refreshToken");
  if (token.empty()) {
    return ApiResponse::error(401, "会话已过期，请重新登录", "INVALID_REFRESH_TOKEN");
  }
  return to_response(tokens_.refresh(token, text_field(request.body, "organizationId")));
}

ApiResponse AuthService::logout(const ApiRequest& request) {
  // The sign-in ends whichever way it is named: by its cookie, by the bearer token, or by
  // the refresh token in the body (where the cookie is not sent, a refresh token must not
  // outlive the sign-out).
  std::set<std::string> sessions;
  if (auto cookie = request.headers.find("cookie"); cookie != request.headers.end()) {
    // Only a sign-in this service knows: a made-up cookie must not fill the revoked list.
    if (std::string session = cookie_value(cookie->second, kSessionCookie);
        tokens_.knows_session(session)) {
      sessions.insert(session);
    }
  }
  if (auto auth = request.headers.find("authorization"); auth != request.headers.end()) {
    constexpr std::string_view kBearer = "Bearer ";
    std::string_view value = auth->second;
    // The value must be longer than the seven characters of "Bearer ", so an empty token is not
    // passed on for checking. The scheme's case does not matter.
    if (value.size() > kBearer.size() &&
        equals_ignoring_case(value.substr(0, kBearer.size()), kBearer)) {
      if (auto principal = tokens_.verify_access_token(value.substr(kBearer.size()))) {
        sessions.insert(principal->session_id);
      }
    }
  }
  if (std::string refresh = text_field(request.body, "refreshToken"); !refresh.empty()) {
    if (auto session = tokens_.session_of_refresh_token(refresh)) {
      sessions.insert(*session);
    }
  }
  // A token or cookie without a session id may have put "" in the set, and that names no sign-in
  // to revoke. The set also merges a session named in several ways, so it is revoked once.
  sessions.erase("");
  for (const auto& session : sessions) {
    tokens_.revoke_session(session);
  }
  // The answer is the same whether or not a session was found, so a client can repeat a sign-out
  // without handling an error.
  ApiResponse response = ApiResponse::no_content();
  // Browsers tell cookies apart by name, domain and path, so this path must equal the one in
  // signed_in() or the old cookie would remain. Max-Age=0 makes it expire at once.
  response.headers.emplace_back(
      "Set-Cookie",
      std::string(kSessionCookie) + "=; Path=/api/v1/auth; HttpOnly; SameSite=Lax; Max-Age=0");
  return response;
}

ApiResponse AuthService::enforce_status(const ApiRequest& request) const {
  std::string slug = trimmed(request.query_value("company"));
  if (slug.empty()) {
    return ApiResponse::error(400, "缺少公司名称", "MISSING_COMPANY");
  }
  const Company* company = accounts_.company_by_slug(slug);
  // An unknown company gets the same answer as one that leaves SSO optional; the console is not
  // told which of the two it is.
  if (company != nullptr && company->sso_enabled && company->sso_enforced) {
    return ApiResponse::json({{"enforced", true}, {"provider", company->sso_provider}});
  }
  return ApiResponse::json({{"enforced", false}, {"provider", nullptr}});
}

// The return address is checked before anything is sent to it. Problems with the provider, the
// address or the state are therefore shown on a page here, and only later ones are reported back
// to the console by redirect.
ApiResponse AuthService::sso_authorize(const ApiRequest& request) const {
  const std::string& provider = request.params.at("provider");
  if (provider_label(provider).empty()) {
    return html(404, render_error_page("未知的 SSO 平台:" + provider));
  }
  std::string return_to = request.query_value("returnTo");
  ReturnKind kind = classify_return_origin(return_to, origins_);
  if (kind == ReturnKind::Refused) {
    return html(400, render_error_page("returnTo 不是允许的控制台地址:" + return_to));
  }
  std::string state = request.query_value("state");
  if (!is_valid_state(state)) {
    return html(400, render_error_page("SSO 请求参数无效"));
  }
  std::string slug = trimmed(request.query_value("slug"));
  const Company* company = accounts_.company_by_slug(slug);
  // The console can now be told, so a missing company becomes ok=0 with a reason. State "abc"
  // gives "ok=0&reason=no_company&state=abc".
  if (company == nullptr || !company->sso_enabled) {
    std::string query = "ok=0&reason=no_company";
    if (!state.empty()) {
      query += "&state=" + state;
    }
    return redirect(sso_result_location(return_to, kind, query));
  }
  // The two empty fields are the mailbox and the error text, which sso_provider_sign_in fills in
  // when it has to show the page again.
  return html(200, render_authorize_page(
                       {provider, return_to, slug, request.query_value("app"), state, "", ""},
                       accounts_, *company));
}

// Receives the form of the authorize page. Its fields come back from the browser, so the checks
// made when the page was shown are made again here.
ApiResponse AuthService::sso_provider_sign_in(const ApiRequest& request) {
  const std::string& provider = request.params.at("provider");
  std::string return_to = text_field(request.body, "returnTo");
  std::string state = text_field(request.body, "state");
  if (provider_label(provider).empty() ||
      classify_return_origin(return_to, origins_) == ReturnKind::Refused ||
      !is_valid_state(state)) {
    return html(400, render_error_page("SSO 请求参数无效"));
  }
  // The form is this page's own; a form posted from a page elsewhere is not the member's.
  if (auto origin = request.headers.find("origin");
      origin != request.headers.end() && !origins_.allows(origin->second)) {
    return html(403, render_error_page("SSO 登录表单须从本页面提交"));
  }
  std::string slug = trimmed(text_field(request.body, "slug"));
  const Company* company = accounts_.company_by_slug(slug);
  if (company == nullptr || !company->sso_enabled) {
    return html(400, render_error_page("未找到该公司或企业未启用 SSO"));
  }
  std::string mailbox = trimmed(text_field(request.body, "mailbox"));
  // Built before the password check, so that a failed attempt can show the form again with the
  // company and mailbox still filled in.
  AuthorizePage page{provider, return_to, slug, text_field(request.body, "app"),
                     state,    mailbox,   ""};
  SsoOutcome outcome = sso_outcome(accounts_, company, mailbox);
  // A member proves who they are; the canned answers of the provider need no proof.
  if (outcome.account != nullptr) {
    // This uses the same counters as headless_login, so failures on one path lengthen the wait on
    // the other.
    if (auto refusal = throttled(request, outcome.account)) {
      page.error = refusal->body["message"].get<std::string>();
      ApiResponse answer = html(429, render_authorize_page(page, accounts_, *company));
      // The refusal is a JSON answer, so its message goes into the page and its headers,
      // Retry-After among them, are copied to the HTML answer.
      answer.headers.insert(answer.headers.end(), refusal->headers.begin(), refusal->headers.end());
      return answer;
    }
    if (!outcome.account->provider_accepts(text_field(request.body, "password"))) {
      record_password_failure(request, outcome.account);
      page.error = "邮箱或密码不正确";
      return html(401, render_authorize_page(page, accounts_, *company));
    }
  }
  // The code stands for the details held on the server, so the slug, mailbox and state do not
  // appear in the callback address.
  std::string code = random_hex(20);
  provider_codes_.put(code, ProviderCode{provider, return_to, slug, mailbox, state});
  // The callback is registered for GET, which is why this answer to a POST needs 303. The return
  // address is percent-encoded because it has its own ":" and "/" characters.
  return redirect("/api/v1/auth/sso/" + provider + "/callback?code=" + code +
                      "&returnTo=" + percent_encode(return_to),
                  303);
}

ApiResponse AuthService::sso_callback(const ApiRequest& request) {
  const std::string& provider = request.params.at("provider");
  std::string return_to = request.query_value("returnTo");
  // The return address arrives in the URL again and is checked again before it is used for a
  // redirect.
  ReturnKind kind = classify_return_origin(return_to, origins_);
  if (provider_label(provider).empty() || kind == ReturnKind::Refused) {
    return html(400, render_error_page("SSO 回调参数无效"));
  }
  auto code = provider_codes_.take(request.query_value("code"));
  // The code counts only for the provider and return address it was issued with, so it can't be
  // carried over to another provider's callback or sent to another console address.
  if (!code || code->provider != provider || code->return_to != return_to) {
    return html(400, render_error_page("SSO 授权码无效或已过期,请重新登录"));
  }
  // The outcome was not stored with the code; it is worked out again from the saved company and
  // mailbox, by the same function that decided whether a password was needed.
  SsoOutcome outcome = sso_outcome(accounts_, accounts_.company_by_slug(code->slug), code->mailbox);
  std::string query = std::string("ok=") + (outcome.ok ? "1" : "0");
  if (!outcome.reason.empty()) {
    query += "&reason=" + percent_encode(outcome.reason);
  }
  // The address carries a ticket in place of the tokens, and the console trades it in through
  // sso_exchange. Outcomes without an account get no ticket.
  if (outcome.account != nullptr) {
    std::string ticket = random_hex(20);
    sso_tickets_.put(ticket, outcome.account->user_id);
    query += "&ticket=" + ticket;
  }
  if (outcome.report_email && !code->mailbox.empty()) {
    query += "&email=" + percent_encode(code->mailbox);
  }
  // State was checked by is_valid_state before it was stored with the code, so it needs no
  // encoding, unlike the reason and the email above.
  if (!code->state.empty()) {
    query += "&state=" + code->state;
  }
  return redirect(sso_result_location(return_to, kind, query));
}

ApiResponse AuthService::sso_exchange(const ApiRequest& request) {
  std::string ticket = text_field(request.body, "ticket");
  if (ticket.empty()) {
    return ApiResponse::error(400, "缺少 SSO 票据", "MISSING_TICKET");
  }
  auto user_id = sso_tickets_.take(ticket);
  // The ticket holds a user id and not an account pointer. An unknown or expired ticket and an id
  // with no account both end in the 401 below.
  const Account* account = user_id ? accounts_.account_by_id(*user_id) : nullptr;
  if (account == nullptr) {
    return ApiResponse::error(401, "SSO 票据无效或已过期,请重新登录", "INVALID_TICKET");
  }
  // The console gets these fields besides the tokens because, after SSO, it has not asked the user
  // for a company or email itself.
  return signed_in(*account, {{"email", account->email},
                              {"enterprise_id", account->org_id},
                              {"company_name", company_name(account->org_id)}});
}

ApiResponse AuthService::launcher_handoff(const ApiRequest& request) {
  std::string ticket = text_field(request.body, "ticket");
  // A malformed ticket gets 400 without a look in the store; a well-formed one that is unknown or
  // expired gets 401, so the launcher can tell the two apart.
  if (!is_hex_ticket(ticket)) {
    return ApiResponse::error(400, "启动票据格式无效", "INVALID_TICKET_FORMAT");
  }
  auto user_id = launcher_tickets_.take(ticket);
  const Account* account = user_id ? accounts_.account_by_id(*user_id) : nullptr;
  if (account == nullptr) {
    return ApiResponse::error(401, "启动票据无效或已过期", "INVALID_TICKET");
  }
  // The lifetime is in seconds and the clock in milliseconds: 3600 s adds 3,600,000 to the current
  // time.
  std::int64_t expires_at = clock_() + tokens_.settings().access_lifetime_s * 1000;
  return signed_in(*account, {{"expires_at", expires_at},
                              {"email", account->email},
                              {"company_name", company_name(account->org_id)}});
}

ApiResponse AuthService::product_access(const ApiRequest& request) {
  const Principal& principal = *request.principal;
  const std::string& product = request.params.at("productId");
  // Access needs either the administrator scope or the product's own: for product "buyer-cluster"
  // that is "launcher:buyer-cluster:read". The name must match the route parameter exactly as it
  // was given.
  bool authorized =
      principal.has_scope("platform:admin") || principal.has_scope("launcher:" + product + ":read");
  if (!authorized) {
    return ApiResponse::json({{"message", kNotAuthorized},
                              {"code", "PRODUCT_ACCESS_DENIED"},
                              {"productId", product},
                              {"authorized", false}},
                             403);
  }
  return ApiResponse::json(
      {{"productId", product}, {"authorized", true}, {"scopes", principal.scopes}});
}

// Issues the ticket that launcher_handoff later redeems. It reports failure as a ServiceError, not
// as an ApiResponse like the route handlers. An unknown company and an unknown account give the
// same 404.
ServiceResult<nlohmann::json> AuthService::mint_launcher_ticket(const nlohmann::json& request) {
  std::string company_name = trimmed(text_field(request, "company"));
  std::string username = trimmed(text_field(request, "username"));
  const Company* company = accounts_.company_by_slug(company_name);
  const Account* account = company ? accounts_.account(company->org_id, username) : nullptr;
  if (account == nullptr) {
    return std::unexpected(ServiceError{404, "unknown company or account", "UNKNOWN_ACCOUNT"});
  }
  std::string ticket = random_hex(20);
  // The store returns the expiry it has set, so the time passed to the caller is the one the
  // ticket is held to.
  std::int64_t expires_at = launcher_tickets_.put(ticket, account->user_id);
  // The argument is ready to be put on a command line; company and username are given as stored,
  // which may differ in case from the request, and an email login comes back as the username.
  return nlohmann::json{{"ticket", ticket},
                        {"expiresAt", expires_at},
                        {"argument", "--handoff=" + ticket},
                        {"company", company->slug},
                        {"username", account->username}};
}

}  // namespace tarvel::sim
