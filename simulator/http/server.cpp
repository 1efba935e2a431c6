#include "simulator/http/server.hpp"

#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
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

#include "core/json/strict_json.hpp"
#include "simulator/http/access_log.hpp"
#include "simulator/http/event_stream_session.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

namespace {

constexpr auto kAwait = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kApiPrefix = "/api/v1";
constexpr std::string_view kSimPrefix = "/__sim";
constexpr std::string_view kEventsPath = "/buyer/cluster/events";

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

Response json_response(const Request& request, int status, const nlohmann::json& body) {
  Response response{static_cast<http::status>(status), request.version()};
  response.set(http::field::content_type, "application/json; charset=utf-8");
  response.set(http::field::cache_control, "no-store");
  response.body() = body.dump();
  return response;
}

Response error_response(const Request& request, int status, std::string message, std::string code) {
  return json_response(request, status,
                       {{"message", std::move(message)}, {"code", std::move(code)}});
}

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

// After refusing a request whose bytes are still arriving: stop sending, then read and drop what
// the client goes on sending, for a bounded time. Closing with unread bytes would reset the
// connection, and the reset can destroy the refusal before the client has read it.
asio::awaitable<void> close_lingering(beast::tcp_stream& stream) {
  constexpr std::size_t kMaxDrained = std::size_t{16} << 20U;
  beast::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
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

}  // namespace

struct Server::Impl {
  Impl(ServerOptions opts, ServerServices svc)
      : options(std::move(opts)), services(std::move(svc)), acceptor(io) {}

  ServerOptions options;
  ServerServices services;
  ServerCounters counters;
  asio::io_context io;
  tcp::acceptor acceptor;

  asio::awaitable<void> accept_loop();
  asio::awaitable<void> serve(tcp::socket socket);
  Response respond(Request& request, const tcp::endpoint& peer, const RequestFaults& faults);
  Response api_response(Request& request, std::string_view api_path, std::string_view query,
                        const RequestFaults& faults);
  Response sim_response(Request& request, std::string_view path, std::string_view query);
  Response static_response(const Request& request, std::string_view path);
  void add_cors(const Request& request, Response& response) const;
  std::string event_stream_head(const Request& request) const;
};

void Server::Impl::add_cors(const Request& request, Response& response) const {
  for (auto& [name, value] : services.cors.response_headers(request[http::field::origin])) {
    response.set(name, value);
  }
}

Response Server::Impl::api_response(Request& request, std::string_view api_path,
                                    std::string_view query, const RequestFaults& faults) {
  if (faults.error_status) {
    return error_response(request, *faults.error_status, "模拟故障:服务暂时不可用",
                          "INJECTED_FAULT");
  }
  ApiRequest api;
  api.method = std::string(request.method_string());
  api.path = std::string(api_path);
  api.query = parse_query(query);
  api.headers = lower_case_headers(request);
  if (!request.body().empty()) {
    auto body = tarvel::json::parse_strict(request.body());
    if (!body) {
      return error_response(request, 400, "请求体不是有效的 JSON: " + body.error(), "INVALID_JSON");
    }
    api.body = std::move(*body);
  }
  ApiResponse answer = dispatch(services.api_routes, services.authenticate, api);
  Response response{static_cast<http::status>(answer.status), request.version()};
  if (answer.raw) {
    response.body() = std::move(*answer.raw);
    response.set(http::field::content_type, answer.content_type);
  } else if (answer.status != 204) {
    response.body() = answer.body.dump();
    response.set(http::field::content_type, "application/json; charset=utf-8");
    if (faults.malformed && answer.status < 300) {
      response.body() = malform_json(response.body());
    }
  }
  bool cache_set = false;
  for (auto& [name, value] : answer.headers) {
    response.insert(name, value);
    cache_set = cache_set || beast::iequals(name, "Cache-Control");
  }
  if (!cache_set) {
    response.set(http::field::cache_control, "no-store");
  }
  return response;
}

Response Server::Impl::sim_response(Request& request, std::string_view path,
                                    std::string_view query) {
  ApiRequest api;
  api.method = std::string(request.method_string());
  api.path = std::string(path);
  api.query = parse_query(query);
  api.headers = lower_case_headers(request);
  if (!request.body().empty()) {
    auto body = tarvel::json::parse_strict(request.body());
    if (!body) {
      return error_response(request, 400, "invalid JSON: " + body.error(), "INVALID_JSON");
    }
    api.body = std::move(*body);
  }
  ApiResponse answer = dispatch(services.sim_routes, services.authenticate, api);
  return answer.status == 204 ? Response{http::status::no_content, request.version()}
                              : json_response(request, answer.status, answer.body);
}

Response Server::Impl::static_response(const Request& request, std::string_view path) {
  bool head = request.method() == http::verb::head;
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
  if (request[http::field::if_none_match] == file.etag) {
    response.result(http::status::not_modified);
    return response;
  }
  if (!head) {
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
  bool api = path == kApiPrefix || path.starts_with(std::string(kApiPrefix) + "/");

  // A preflight asks whether the real request may be sent; answer it for any path.
  if (request.method() == http::verb::options &&
      request.find(http::field::access_control_request_method) != request.end()) {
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
    if (!peer.address().is_loopback()) {
      return error_response(request, 404, "not found", "NOT_FOUND");
    }
    return sim_response(request, path.substr(kSimPrefix.size()), query);
  }
  if (api) {
    Response response = api_response(request, path.substr(kApiPrefix.size()), query, faults);
    add_cors(request, response);
    return response;
  }
  return static_response(request, path);
}

std::string Server::Impl::event_stream_head(const Request& request) const {
  http::response<http::empty_body> head{http::status::ok, request.version()};
  head.set(http::field::content_type, "text/event-stream; charset=utf-8");
  head.set(http::field::cache_control, "no-cache");
  head.set("X-Accel-Buffering", "no");
  for (auto& [name, value] : services.cors.response_headers(request[http::field::origin])) {
    head.set(name, value);
  }
  head.keep_alive(false);
  std::ostringstream text;
  text << head.base();
  return text.str();
}

asio::awaitable<void> Server::Impl::serve(tcp::socket socket) {
  beast::error_code peer_error;
  tcp::endpoint peer = socket.remote_endpoint(peer_error);
  auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
  beast::flat_buffer buffer;

  while (true) {
    http::request_parser<http::string_body> parser;
    parser.body_limit(options.body_limit);
    parser.header_limit(16 * 1024);
    stream->expires_after(std::chrono::seconds(60));
    auto [read_error, read_bytes] = co_await http::async_read(*stream, buffer, parser, kAwait);
    if (read_error == http::error::body_limit || read_error == http::error::header_limit) {
      bool body = read_error == http::error::body_limit;
      Request stub;
      Response response = body ? error_response(stub, 413, "请求体过大", "PAYLOAD_TOO_LARGE")
                               : error_response(stub, 431, "请求头过大", "HEADERS_TOO_LARGE");
      response.keep_alive(false);
      response.prepare_payload();
      co_await http::async_write(*stream, response, kAwait);
      co_await close_lingering(*stream);
      co_return;
    }
    if (read_error) {
      if (read_error != http::error::end_of_stream && read_error != beast::error::timeout &&
          read_error != asio::error::connection_reset && read_error != asio::error::eof) {
        Request stub;
        Response response = error_response(stub, 400, "malformed request", "BAD_REQUEST");
        response.keep_alive(false);
        response.prepare_payload();
        co_await http::async_write(*stream, response, kAwait);
        co_await close_lingering(*stream);
        co_return;
      }
      break;
    }
    Request request = parser.release();
    auto started = std::chrono::steady_clock::now();
    counters.requests.fetch_add(1);
    std::string target(request.target());
    std::string_view path = std::string_view(target).substr(0, target.find('?'));
    bool api = path.starts_with(std::string(kApiPrefix) + "/");
    std::string_view api_path = api ? path.substr(kApiPrefix.size()) : std::string_view{};

    RequestFaults faults;
    bool stream_request = api && api_path == kEventsPath && request.method() == http::verb::get;
    if (api && !stream_request && request.method() != http::verb::options) {
      faults = services.faults.decide(api_path);
      if (faults.latency_ms > 0) {
        asio::steady_timer delay(stream->get_executor(),
                                 std::chrono::milliseconds(faults.latency_ms));
        co_await delay.async_wait(kAwait);
      }
    }

    if (stream_request) {
      auto query = parse_query(target.find('?') == std::string::npos
                                   ? std::string_view{}
                                   : std::string_view(target).substr(target.find('?') + 1));
      auto token = query.find("access_token");
      auto principal = token == query.end() ? std::unexpected(std::string("no token"))
                                            : services.verify_token(token->second);
      if (options.access_log) {
        std::cerr << access_log_line(peer_text(peer), "GET", target, principal ? 200 : 401, 0.0) +
                         "\n";
      }
      if (!principal) {
        Response response =
            error_response(request, 401, "事件流需要有效的 access_token", "UNAUTHENTICATED");
        add_cors(request, response);
        response.keep_alive(false);
        response.prepare_payload();
        co_await http::async_write(*stream, response, kAwait);
        break;
      }
      // Named locals: g++ 12 destroys braced temporaries passed to a coroutine twice.
      EventStreamParams params{principal->org_id, options.heartbeat_ms, options.stream_queue_limit,
                               services.faults.stream_drop_after_ms()};
      std::string head = event_stream_head(request);
      co_await run_event_stream(stream, std::move(head), std::move(params), services.events,
                                counters);
      co_return;
    }

    Response response = respond(request, peer, faults);
    response.set(http::field::server, "tarvel-core-sim");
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
    if (write_error || !response.keep_alive()) {
      break;
    }
  }
  beast::error_code ignored;
  stream->socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<void> Server::Impl::accept_loop() {
  while (acceptor.is_open()) {
    auto [error, socket] = co_await acceptor.async_accept(asio::make_strand(io), kAwait);
    if (error) {
      if (error == asio::error::operation_aborted || !acceptor.is_open()) {
        break;
      }
      continue;
    }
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
  std::string host = impl_->options.host == "localhost" ? "127.0.0.1" : impl_->options.host;
  beast::error_code error;
  auto address = asio::ip::make_address(host, error);
  if (error) {
    return std::unexpected("--host must be an IP address or \"localhost\", not " +
                           impl_->options.host);
  }
  tcp::endpoint endpoint(address, impl_->options.port);
  auto& acceptor = impl_->acceptor;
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
  auto bound = acceptor.local_endpoint();
  asio::co_spawn(impl_->io, impl_->accept_loop(), asio::detached);
  std::string shown = bound.address().is_v6() ? "[" + bound.address().to_string() + "]"
                                              : bound.address().to_string();
  return "http://" + shown + ":" + std::to_string(bound.port());
}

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

void Server::stop() {
  asio::post(impl_->io, [this] {
    beast::error_code ignored;
    impl_->acceptor.close(ignored);
    impl_->io.stop();
  });
}

const ServerCounters& Server::counters() const {
  return impl_->counters;
}

}  // namespace tarvel::sim
