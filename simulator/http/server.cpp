/*
 * Accepts TCP connections and runs each as a coroutine on its own strand, over one io_context that
 * several threads may drive. listen() must come first, since it fills in the host check and the
 * security headers; run() then serves until stop(). serve() loops over a connection's requests: it
 * refuses bad ones, hands an events GET to serve_event_stream() for the rest of the connection,
 * applies injected faults and lets respond() pick preflight, simulator control, API or console
 * file. Route handlers run synchronously inside respond(), so different connections can be in them
 * at the same time.
 */
#include "simulator/http/server.hpp"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "simulator/auth/jwt.hpp"
#include "simulator/http/access_log.hpp"
#include "simulator/http/awaitable_result.hpp"
#include "simulator/http/event_stream_session.hpp"
#include "simulator/http/host_check.hpp"
#include "simulator/http/request_checks.hpp"
#include "simulator/http/security_headers.hpp"
#include "simulator/http/slot_limiter.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

// Without a trailing slash, because the same constant also gives the length to cut off:
// "/api/v1/orders" becomes "/orders". Whoever tests for the prefix adds the "/", so that
// "/api/v1x" does not match.
constexpr std::string_view kApiPrefix = "/api/v1";
constexpr std::string_view kSimPrefix = "/__sim";
// Compared after kApiPrefix has been cut off, so the full address is
// "/api/v1/buyer/cluster/events".
constexpr std::string_view kEventsPath = "/buyer/cluster/events";

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Answers never fail to serialise: text that is not UTF-8 (a handler echoing what it was
// given) becomes U+FFFD instead of an exception that would reset the connection.
std::string dump_json(const nlohmann::json& body) {
  return body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Leaves the answer unfinished: Server, the security headers, keep-alive and the payload length
// are added just before writing, by serve() or write_final().
Response json_response(const Request& request, int status, const nlohmann::json& body) {
  Response response{static_cast<http::status>(status), request.version()};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = dump_json(body);
  return response;
}

Response error_response(const Request& request, int status, std::string message, std::string code) {
  return json_response(request, status,
                       {{"message", std::move(message)}, {"code", std::move(code)}});
}

// Folds ASCII letters only ('A' is 65, 65 + 32 = 97 is 'a'), so the result does not depend on the
// locale. When a header is repeated, the last value wins.
std::map<std::string, std::string> lower_case_headers(const Request& request) {
  std::map<std::string, std::string> headers;
  for (const auto& field : request) {
    std::string name(field.name_string());
    for (char& c : name) {
      c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    }
    headers[name] = std::string(field.value());
  }
  return headers;
}

std::string peer_text(const tcp::endpoint& peer) {
  std::ostringstream text;
  text << peer;
  return text.str();
}

// A request that no route may see: without exactly one Host header naming this server (a page
// elsewhere, or a host name rebound to this machine), or with bytes that are not UTF-8 in its
// target or header values.
std::optional<Response> refuse_outright(const Request& request, const HostCheck& hosts) {
  // equal_range finds the Host headers; an empty range means none, and a second element means more
  // than one. Both are refused, so the check below judges the only value there is.
  auto [first, last] = request.equal_range(http::field::host);
  if (first == last || std::next(first) != last) {
    return error_response(request, 400, "请求须带一个 Host 头", "BAD_HOST");
  }
  if (!hosts.allows(first->value())) {
    return error_response(request, 421, "Host 头须指向本服务的地址", "MISDIRECTED_HOST");
  }
  std::string_view target = request.target();
  // The target is checked raw and decoded, because escapes can hide bad bytes: "%FF" is plain
  // ASCII as sent but decodes to a byte that UTF-8 never contains.
  bool text_ok = is_valid_utf8(target) && is_valid_utf8(percent_decode(target));
  for (const auto& field : request) {
    text_ok = text_ok && is_valid_utf8(field.value());
  }
  if (!text_ok) {
    return error_response(request, 400, "请求的地址或请求头不是有效的 UTF-8", "INVALID_UTF8");
  }
  return std::nullopt;
}

// After refusing a request whose bytes are still arriving: stop sending, then read and drop what
// the client goes on sending, for a bounded time. Closing with unread bytes would reset the
// connection, and the reset can destroy the refusal before the client has read it.
asio::awaitable<void> close_lingering(beast::tcp_stream& stream) {
  // 16 MiB. The count is tested before each read, so the last read can go past it by less than one
  // 64 KiB buffer.
  constexpr std::size_t kMaxDrained = std::size_t{16} << 20U;
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
  // Set once, outside the loop, so the two seconds bound the whole drain and not each read; a
  // client trickling bytes cannot extend it.
  stream.expires_after(std::chrono::seconds(2));
  std::vector<char> sink(std::size_t{64} * 1024);
  std::size_t drained = 0;
  while (drained < kMaxDrained) {
    auto [error, read] = co_await stream.async_read_some(asio::buffer(sink), kAwait);
    if (error) {
      break;
    }
    drained += read;
  }
}

// The SSO provider stand-in's sign-in page posts an HTML form, the one body besides JSON that
// the server reads; that page checks the form's origin itself.
bool is_provider_form_post(const Request& request, std::string_view api_path) {
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  std::string_view type = request[http::field::content_type];
  // Cuts off parameters, then the spaces before them: "application/x-www-form-urlencoded ;
  // charset=utf-8" still matches. Without a ';', find() gives npos and substr() keeps the whole
  // value.
  type = type.substr(0, type.find(';'));
  while (type.ends_with(' ')) {
    type.remove_suffix(1);
  }
  return request.method() == http::verb::post && beast::iequals(type, kForm) &&
         api_path.starts_with("/auth/sso/") && api_path.ends_with("/authorize") &&
         split_path(api_path).size() == 4;
}

// Gives the form the same shape as a JSON body, an object whose values are all strings, so
// handlers read both alike. The first value met for a name is kept.
nlohmann::json form_fields(std::string_view body) {
  nlohmann::json fields = nlohmann::json::object();
  for (auto& [name, value] : parse_query(body)) {
    if (!fields.contains(name)) {
      fields[name] = value;
    }
  }
  return fields;
}

}  // namespace

struct Server::Impl {
  // The limiters read their caps from the options member, not from the moved-from parameter; this
  // works because options is declared, and so initialised, first.
  Impl(ServerOptions opts, ServerServices svc)
      : options(std::move(opts)),
        services(std::move(svc)),
        client_slots(options.connections_per_client),
        stream_slots(options.streams_per_account),
        acceptor(io) {}

  ServerOptions options;
  // Holds references to the route tables, event hub, fault injector and CORS policy, and a plain
  // pointer to the console, so the caller must keep those alive as long as the server.
  ServerServices services;
  ServerCounters counters;
  std::optional<HostCheck> hosts;                             // set by listen()
  std::vector<std::pair<std::string, std::string>> security;  // set by listen()
  // Before io: the connections' coroutines, destroyed with io, hold slots.
  SlotLimiter client_slots;
  SlotLimiter stream_slots;
  asio::io_context io;
  tcp::acceptor acceptor;

  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(tcp::socket socket);
  asio::awaitable<void> refuse_connection(beast::tcp_stream& stream);
  asio::awaitable<void> serve_event_stream(std::shared_ptr<beast::tcp_stream> stream,
                                           const Request& request, const tcp::endpoint& peer);
  Response respond(Request& request, const tcp::endpoint& peer, const RequestFaults& faults);
  Response api_response(Request& request, std::string_view api_path, std::string_view query,
                        const tcp::endpoint& peer, const RequestFaults& faults);
  Response sim_response(Request& request, std::string_view path, std::string_view query);
  Response static_response(const Request& request, std::string_view path);
  void add_cors(const Request& request, Response& response) const;
  // An answer that names one of these headers itself keeps its own value.
  template <typename Message>
  void add_security(Message& message) const {
    for (const auto& [name, value] : security) {
      if (message.find(name) == message.end()) {
        message.set(name, value);
      }
    }
  }
  std::string event_stream_head(const Request& request) const;
  asio::awaitable<void> write_final(beast::tcp_stream& stream, Response response) const;
};

void Server::Impl::add_cors(const Request& request, Response& response) const {
  for (auto& [name, value] : services.cors.response_headers(request[http::field::origin])) {
    response.set(name, value);
  }
}

Response Server::Impl::api_response(Request& request, std::string_view api_path,
                                    std::string_view query, const tcp::endpoint& peer,
                                    const RequestFaults& faults) {
  // An injected error answers before the body is parsed or a route is dispatched, so the request
  // has no effect on the services. respond() still adds the CORS headers, which lets the console's
  // scripts read the status.
  if (faults.error_status) {
    return error_response(request, *faults.error_status, "模拟故障:服务暂时不可用",
                          "INJECTED_FAULT");
  }
  ApiRequest api;
  api.method = std::string(request.method_string());
  api.path = std::string(api_path);
  api.query = parse_query(query);
  api.headers = lower_case_headers(request);
  api.client_address = peer.address().to_string();
  // Both branches give a ServiceResult, so a form post and a JSON body share the error path below.
  // The form branch itself cannot fail.
  auto body = is_provider_form_post(request, api_path)
                  ? ServiceResult<nlohmann::json>(form_fields(request.body()))
                  : parse_json_body(request[http::field::content_type], request.body());
  if (!body) {
    return error_response(request, body.error().status, body.error().message, body.error().code);
  }
  api.body = std::move(*body);
  ApiResponse answer = dispatch(services.api_routes, services.authenticate, api);
  Response response{static_cast<http::status>(answer.status), request.version()};
  // Three cases: a raw body goes out as it is with its own content type, a 204 gets neither body
  // nor content type, and anything else is written as JSON.
  if (answer.raw) {
    response.body() = std::move(*answer.raw);
    response.set(http::field::content_type, answer.content_type);
  } else if (answer.status != 204) {
    response.body() = dump_json(answer.body);
    response.set(http::field::content_type, "application/json; charset=utf-8");
    // Only successful JSON answers are damaged; error answers stay readable, and raw bodies never
    // get here.
    if (faults.malformed && answer.status < 300) {
      response.body() = malform_json(response.body());
    }
  }
  bool cache_set = false;
  for (auto& [name, value] : answer.headers) {
    // insert() and not set(), so that a repeated header such as Set-Cookie keeps each of its
    // values.
    response.insert(name, value);
    cache_set = cache_set || beast::iequals(name, "Cache-Control");
  }
  // "no-store" is only the default. Setting it regardless would replace the Cache-Control a
  // handler chose.
  if (!cache_set) {
    response.set(http::field::cache_control, "no-store");
  }
  return response;
}

// The smaller sibling of api_response(): no faults, no form posts and no client_address. Only the
// status and JSON body of a handler's answer reach the client; raw content and extra headers are
// not carried over.
Response Server::Impl::sim_response(Request& request, std::string_view path,
                                    std::string_view query) {
  ApiRequest api;
  api.method = std::string(request.method_string());
  api.path = std::string(path);
  api.query = parse_query(query);
  api.headers = lower_case_headers(request);
  auto body = parse_json_body(request[http::field::content_type], request.body());
  if (!body) {
    return error_response(request, body.error().status, body.error().message, body.error().code);
  }
  api.body = std::move(*body);
  ApiResponse answer = dispatch(services.sim_routes, services.authenticate, api);
  return answer.status == 204 ? Response{http::status::no_content, request.version()}
                              : json_response(request, answer.status, answer.body);
}

Response Server::Impl::static_response(const Request& request, std::string_view path) {
  bool head = request.method() == http::verb::head;
  // Without a console, or for a method other than GET and HEAD, each path that falls through to
  // here is a 404.
  if (services.console == nullptr || (!head && request.method() != http::verb::get)) {
    return error_response(request, 404, "not found", "NOT_FOUND");
  }
  StaticLookup lookup = services.console->resolve(path);
  if (std::holds_alternative<StaticForbidden>(lookup)) {
    return error_response(request, 403, "forbidden path", "FORBIDDEN");
  }
  if (std::holds_alternative<StaticNotFound>(lookup)) {
    return error_response(request, 404, "not found", "NOT_FOUND");
  }
  const auto& file = std::get<StaticFile>(lookup);
  Response response{http::status::ok, request.version()};
  response.set(http::field::content_type, file.content_type);
  response.set(http::field::cache_control, file.cache_control);
  response.set(http::field::etag, file.etag);
  // An exact comparison with the single current tag; a list of tags or "*" does not match and gets
  // the full answer. The 304 returns before the body is filled, as it may not carry one.
  if (request[http::field::if_none_match] == file.etag) {
    response.result(http::status::not_modified);
    return response;
  }
  if (!head) {
    // The file is read whole into memory, and synchronously, so it occupies one of the serving
    // threads until done.
    std::ifstream in(file.path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    response.body() = std::move(content).str();
  }
  return response;
}

Response Server::Impl::respond(Request& request, const tcp::endpoint& peer,
                               const RequestFaults& faults) {
  std::string_view target = request.target();
  auto question = target.find('?');
  std::string_view path = target.substr(0, question);
  std::string_view query =
      question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);
  // Accepts the bare "/api/v1" too, which then dispatches with an empty path. serve() demands the
  // slash, so the bare form never has faults applied.
  bool api = path == kApiPrefix || path.starts_with(std::string(kApiPrefix) + "/");

  // A preflight asks whether the real request may be sent; answer it for any path.
  if (request.method() == http::verb::options &&
      request.find(http::field::access_control_request_method) != request.end()) {
    // Comes before the control-token and route checks because browsers send preflights without the
    // real request's custom headers or credentials. An empty result means the origin is not
    // allowed.
    auto headers = services.cors.preflight_headers(request[http::field::origin]);
    if (headers.empty()) {
      return error_response(request, 403, "origin not allowed", "CORS_REFUSED");
    }
    Response response{http::status::no_content, request.version()};
    for (auto& [name, value] : headers) {
      response.set(name, value);
    }
    return response;
  }
  if (path.starts_with(std::string(kSimPrefix) + "/")) {
    // Peers from elsewhere get the same answer as for an unknown file, before the token is looked
    // at.
    if (!peer.address().is_loopback()) {
      return error_response(request, 404, "not found", "NOT_FOUND");
    }
    auto token = request.find(kControlTokenHeader);
    if (token == request.end() || !same_secret(token->value(), options.control_token)) {
      return error_response(request, 403,
                            "simulator controls need the control token in the " +
                                std::string(kControlTokenHeader) + " header",
                            "CONTROL_TOKEN_REQUIRED");
    }
    // Routes are matched below the prefix: "/__sim/faults" is dispatched as "/faults".
    return sim_response(request, path.substr(kSimPrefix.size()), query);
  }
  if (api) {
    Response response = api_response(request, path.substr(kApiPrefix.size()), query, peer, faults);
    add_cors(request, response);
    return response;
  }
  return static_response(request, path);
}

// Produces the status line and headers as text, for run_event_stream() to send ahead of the
// events. No length is announced: the body goes on until the connection closes, hence
// keep_alive(false). X-Accel-Buffering tells an nginx in front to pass events on at once instead
// of collecting them.
std::string Server::Impl::event_stream_head(const Request& request) const {
  http::response<http::empty_body> head{http::status::ok, request.version()};
  head.set(http::field::content_type, "text/event-stream; charset=utf-8");
  head.set(http::field::cache_control, "no-cache");
  head.set("X-Accel-Buffering", "no");
  for (auto& [name, value] : services.cors.response_headers(request[http::field::origin])) {
    head.set(name, value);
  }
  add_security(head);
  head.keep_alive(false);
  std::ostringstream text;
  text << head.base();
  return text.str();
}

// Written and closed at once, without reading further; for answers that end a connection.
asio::awaitable<void> Server::Impl::write_final(beast::tcp_stream& stream,
                                                Response response) const {
  // The response is a by-value parameter, so it lives in this coroutine's frame until the write
  // has finished. prepare_payload() has to follow the last change to the body, since it derives
  // Content-Length from it.
  response.set(http::field::server, "tarvel-core-sim");
  add_security(response);
  response.keep_alive(false);
  response.prepare_payload();
  co_await http::async_write(stream, response, kAwait);
  co_await close_lingering(stream);
}

// A connection past the client's cap: read its first request, so that the client sees the
// answer instead of a reset, and refuse it.
asio::awaitable<void> Server::Impl::refuse_connection(beast::tcp_stream& stream) {
  // Runs without a slot, so the short deadline and the header limit are what bound a refused
  // connection. Only the header is parsed; a body that follows is dropped by close_lingering() at
  // the end of write_final().
  beast::flat_buffer buffer;
  http::request_parser<http::empty_body> parser;
  parser.header_limit(16 * 1024);
  stream.expires_after(std::chrono::seconds(5));
  co_await http::async_read_header(stream, buffer, parser, kAwait);
  // A default request, needed only for its HTTP version (1.1), which the answer copies.
  Request stub;
  Response response =
      error_response(stub, 429, "来自此地址的连接过多，请关闭一些后重试", "TOO_MANY_CONNECTIONS");
  response.set(http::field::retry_after, "1");
  co_await write_final(stream, std::move(response));
}

asio::awaitable<void> Server::Impl::serve_event_stream(std::shared_ptr<beast::tcp_stream> stream,
                                                       const Request& request,
                                                       const tcp::endpoint& peer) {
  // A copy that the views below and the log line can point into across the suspensions.
  std::string target(request.target());
  auto question = target.find('?');
  auto query =
      parse_query(question == std::string::npos ? std::string_view{}
                                                : std::string_view(target).substr(question + 1));
  auto ticket = query.find("ticket");
  // Taken only when the address carries no token as well.
  std::optional<Principal> principal;
  if (ticket != query.end() && !query.contains("access_token")) {
    // Uses the ticket up, even if the scope check or the stream cap refuses the request
    // afterwards; the client then needs a new ticket to try again.
    principal = services.take_stream_ticket(ticket->second);
  }
  // From here an empty refusal implies that principal is set, which the later uses of *principal
  // rely on. Keep the order: token in the address, missing or bad ticket, scope, and the stream
  // cap last, so that a refused request never takes a slot.
  std::optional<ServiceError> refusal;
  if (query.contains("access_token")) {
    // A token in the address ends up in logs and histories; the stream takes tickets.
    refusal = ServiceError{401,
                           "事件流不接受地址中的 access_token,请先 POST "
                           "/buyer/cluster/events/ticket 取得票据",
                           "TOKEN_IN_ADDRESS"};
  } else if (!principal) {
    refusal = ServiceError{401, "事件流需要有效的票据 (ticket)", "UNAUTHENTICATED"};
  } else if (services.stream_access) {
    refusal = services.stream_access(*principal);
  }
  // Held in this coroutine's frame until run_event_stream() returns, so the account's count drops
  // when the stream ends.
  auto slot =
      refusal ? std::optional<SlotLimiter::Slot>() : stream_slots.try_take(principal->user_id);
  if (!refusal && !slot) {
    refusal = ServiceError{429,
                           "该账号打开的事件流过多 (最多 " +
                               std::to_string(stream_slots.per_key()) + " 个)，请关闭一些页面",
                           "TOO_MANY_STREAMS"};
  }
  // Logged as the stream opens, not when it ends, so the duration is always 0.
  if (options.access_log) {
    std::cerr << access_log_line(peer_text(peer), "GET", target, refusal ? refusal->status : 200,
                                 0.0) +
                     "\n";
  }
  if (refusal) {
    Response response = error_response(request, refusal->status, refusal->message, refusal->code);
    add_cors(request, response);
    co_await write_final(*stream, std::move(response));
    co_return;
  }
  // The stream ends with its token: a reconnect then needs a current one.
  auto token_left_ms =
      principal->expires_at_ms - std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
  // A positive value from the fault injector can only shorten the stream: with 60000 ms left on
  // the token, 5000 gives 5000, and 0 gives 60000. A token already expired by 200 ms gives -200,
  // which the max() below raises to 1, so the stream ends almost at once.
  std::int64_t drop_ms = services.faults.stream_drop_after_ms();
  drop_ms = drop_ms > 0 ? std::min(drop_ms, token_left_ms) : token_left_ms;
  // Named locals: g++ 12 destroys braced temporaries passed to a coroutine twice.
  EventStreamParams params{principal->org_id, options.heartbeat_ms, options.stream_queue_limit,
                           std::max<std::int64_t>(drop_ms, 1), nullptr};
  if (services.watch_session) {
    // The callback owns copies of the watch function and the session id, so it does not depend on
    // this frame's principal.
    params.watch_sign_in = [watch = services.watch_session,
                            session = principal->session_id](std::function<void()> on_end) {
      return watch(session, std::move(on_end));
    };
  }
  std::string head = event_stream_head(request);
  co_await run_event_stream(stream, std::move(head), std::move(params), services.events, counters);
}

asio::awaitable<void> Server::Impl::serve(tcp::socket socket) {
  beast::error_code peer_error;
  tcp::endpoint peer = socket.remote_endpoint(peer_error);
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  // Keyed by address without the port, so all connections from one host count together. The slot
  // stays in this frame and is given back when serve() ends, however it ends.
  auto connection_slot = client_slots.try_take(peer.address().to_string());
  if (!connection_slot) {
    co_await refuse_connection(*stream);
    co_return;
  }
  // Outside the loop on purpose: a read may already take in the start of the next pipelined
  // request, and those bytes must survive until the next turn.
  beast::flat_buffer buffer;

  while (true) {
    // A Beast parser handles a single message, so each turn needs a new one.
    http::request_parser<http::string_body> parser;
    parser.body_limit(options.body_limit);
    parser.header_limit(16 * 1024);
    // One deadline for the idle wait, the request and, as it is not renewed before then, the
    // writing of the answer.
    stream->expires_after(std::chrono::seconds(60));
    auto [read_error, read_bytes] = co_await http::async_read(*stream, buffer, parser, kAwait);
    // The parser gave up partway, so there is no usable request and the rest of the bytes cannot
    // be split into further ones. The answer is built on a stub and the connection ends.
    if (read_error == http::error::body_limit || read_error == http::error::header_limit) {
      bool body = read_error == http::error::body_limit;
      Request stub;
      Response response = body ? error_response(stub, 413, "请求体过大", "PAYLOAD_TOO_LARGE")
                               : error_response(stub, 431, "请求头过大", "HEADERS_TOO_LARGE");
      co_await write_final(*stream, std::move(response));
      co_return;
    }
    if (read_error) {
      // These four mean that the client left or fell silent, so nobody awaits an answer. Other
      // errors are taken as a malformed request and answered with 400.
      if (read_error != http::error::end_of_stream && read_error != beast::error::timeout &&
          read_error != asio::error::connection_reset && read_error != asio::error::eof) {
        Request stub;
        Response response = error_response(stub, 400, "malformed request", "BAD_REQUEST");
        co_await write_final(*stream, std::move(response));
        co_return;
      }
      break;
    }
    Request request = parser.release();
    auto started = std::chrono::steady_clock::now();
    counters.requests.fetch_add(1);
    // A copy, so that path and api_path stay valid whatever happens to request, including in the
    // catch block below.
    std::string target(request.target());
    // hosts is set by the time this runs, because listen() fills it before it starts the accept
    // loop.
    if (auto refusal = refuse_outright(request, *hosts)) {
      if (options.access_log) {
        std::cerr << access_log_line(peer_text(peer), request.method_string(), target,
                                     static_cast<int>(refusal->result_int()), 0.0) +
                         "\n";
      }
      co_await write_final(*stream, std::move(*refusal));
      co_return;
    }
    std::string_view path = std::string_view(target).substr(0, target.find('?'));
    bool api = path.starts_with(std::string(kApiPrefix) + "/");
    std::string_view api_path = api ? path.substr(kApiPrefix.size()) : std::string_view{};

    // Only GET opens the stream; other methods on this path go through respond() as usual. The
    // connection never returns to the loop afterwards.
    if (api && api_path == kEventsPath && request.method() == http::verb::get) {
      co_await serve_event_stream(stream, request, peer);
      co_return;
    }
    // Stays at its defaults outside the API and for OPTIONS, so preflights are neither delayed nor
    // failed.
    RequestFaults faults;
    if (api && request.method() != http::verb::options) {
      faults = services.faults.decide(api_path);
      if (faults.latency_ms > 0) {
        // Waiting on a timer suspends only this connection; sleeping would block a thread that
        // others share.
        asio::steady_timer delay(stream->get_executor(),
                                 std::chrono::milliseconds(faults.latency_ms));
        co_await delay.async_wait(kAwait);
      }
    }

    Response response;
    // Keeps a throwing handler from ending the connection. The details go to stderr, while the
    // client sees a general message.
    try {
      response = respond(request, peer, faults);
    } catch (const std::exception& error) {
      std::cerr << "tarvel-core-sim: " << request.method_string() << " " << path
                << " failed: " << error.what() << "\n";
      response = error_response(request, 500, "服务器内部错误", "INTERNAL");
    }
    response.set(http::field::server, "tarvel-core-sim");
    add_security(response);
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    if (options.access_log) {
      double millis =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
              .count();
      std::cerr << access_log_line(peer_text(peer), request.method_string(), target,
                                   static_cast<int>(response.result_int()), millis) +
                       "\n";
    }
    auto [write_error, written] = co_await http::async_write(*stream, response, kAwait);
    // response.keep_alive() mirrors what the request asked for, so a client sending "Connection:
    // close" ends the loop here.
    if (write_error || !response.keep_alive()) {
      break;
    }
  }
  beast::error_code ignored;
  stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> Server::Impl::accept_loop() {
  // Accepting fails while the process is out of file descriptors; the waiting connection stays
  // queued, so trying again at once would only spin. Wait, longer each time, until one frees.
  constexpr auto kFirstPause = std::chrono::milliseconds(10);
  // After a failure the pauses run 10, 20, 40 and so on to 640 ms, then stay at 1000; a successful
  // accept resets them to 10.
  constexpr auto kLongestPause = std::chrono::milliseconds(1000);
  auto pause = kFirstPause;
  asio::steady_timer backoff(io);
  while (acceptor.is_open()) {
    // Each socket gets a strand of its own, so a connection's reads, writes and timeouts never run
    // at the same time, even with several threads in run().
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(io), kAwait);
    if (error) {
      // stop() closes the acceptor, which cancels the pending accept; that ends the loop instead
      // of counting as a failure to retry.
      if (error == asio::error::operation_aborted || !acceptor.is_open()) {
        break;
      }
      backoff.expires_after(pause);
      co_await backoff.async_wait(kAwait);
      pause = std::min(pause * 2, kLongestPause);
      continue;
    }
    pause = kFirstPause;
    // Fetched before the call, since the socket may be moved from before the other arguments are
    // evaluated. detached discards an exception that escapes serve(), so it ends that connection
    // alone.
    auto executor = socket.get_executor();
    asio::co_spawn(executor, serve(std::move(socket)), asio::detached);
  }
}

Server::Server(ServerOptions options, ServerServices services)
    : impl_(std::make_unique<Impl>(std::move(options), std::move(services))) {}

Server::~Server() {
  stop();
}

std::expected<std::string, std::string> Server::listen() {
  // make_address() parses literal addresses and does not resolve names, so "localhost" is
  // translated by hand.
  std::string host = impl_->options.host == "localhost" ? "127.0.0.1" : impl_->options.host;
  beast::error_code error;
  auto address = asio::ip::make_address(host, error);
  if (error) {
    return std::unexpected("--host must be an IP address or \"localhost\", not " +
                           impl_->options.host);
  }
  tcp::endpoint endpoint(address, impl_->options.port);
  auto& acceptor = impl_->acceptor;
  // Each step runs only if the ones before it succeeded, so error still holds the first failure
  // when it is reported. A second listen() fails here, because the acceptor is already open.
  acceptor.open(endpoint.protocol(), error);
  if (!error) {
    acceptor.set_option(asio::socket_base::reuse_address(true), error);
  }
  if (!error) {
    acceptor.bind(endpoint, error);
  }
  if (!error) {
    acceptor.listen(asio::socket_base::max_listen_connections, error);
  }
  if (error) {
    return std::unexpected("cannot listen on " + host + ":" + std::to_string(impl_->options.port) +
                           ": " + error.message());
  }
  // Asked of the socket and not taken from the options: with port 0 the system picks the port, and
  // the addresses built below must name the real one.
  auto bound = acceptor.local_endpoint();
  impl_->hosts.emplace(bound.address().to_string(), impl_->options.host_names);
  std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                              : bound.address().to_string();
  std::string port = std::to_string(bound.port());
  // The console reaches the API by any name this server answers to.
  impl_->security = security_headers(
      {"http://localhost:" + port, "http://" + shown + ":" + port, impl_->options.public_origin});
  // Only queued here; nothing is accepted until run(). Clients connecting in between wait in the
  // listen backlog.
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  return "http://" + shown + ":" + port;
}

// Needs listen() first: with no accept loop queued, the io_context has no work and run() returns
// at once. The count starts at 1 because the calling thread is one of options.threads; 1 or less
// means it serves alone.
void Server::run() {
  std::vector<std::thread> threads;
  for (int i = 1; i < impl_->options.threads; ++i) {
    threads.emplace_back([this] { impl_->io.run(); });
  }
  impl_->io.run();
  for (auto& thread : threads) {
    thread.join();
  }
}

// Only posts the work, so it returns before the server has stopped; the end shows when run()
// returns. Open connections are not waited for: their coroutines are destroyed with the
// io_context. The destructor does not wait either, so run() must have returned before the server
// is destroyed.
void Server::stop() {
  asio::post(impl_->io, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->io.stop();
  });
}

// The fields are atomic, so they can be read while the server runs, though not as one consistent
// snapshot.
const ServerCounters& Server::counters() const {
  return impl_->counters;
}

}  // namespace tarvel::sim
