#pragma once
// The seam between the simulator's HTTP server and the services that answer its
// routes. Services see parsed requests and return JSON; they never touch sockets.
//
// Threading: handlers run on the server's I/O threads, possibly several at once.
// A service guards its own state.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvel::sim {

// The signed-in caller, taken from a verified access token.
struct Principal {
  std::string user_id;  // token "sub"
  std::string email;
  std::string username;
  std::string org_id;  // token "org"
  std::vector<std::string> scopes;
  std::string session_id;          // token "sid": the sign-in the token belongs to
  std::int64_t expires_at_ms = 0;  // token "exp"

  bool has_scope(std::string_view scope) const;
};

struct ApiRequest {
  std::string method;  // "GET", "POST", "PATCH", "PUT", "DELETE"
  std::string path;    // below "/api/v1", e.g. "/buyer/cluster/nodes/n-1/drain"
  std::map<std::string, std::string> params;      // values of "{name}" segments of the route
  std::multimap<std::string, std::string> query;  // decoded query parameters, in order
  std::map<std::string, std::string> headers;     // lower-case names
  nlohmann::json body;                            // parsed JSON body; null when there is none
  std::optional<Principal> principal;             // set on routes with Access::Authenticated
  std::string client_address;                     // the peer's IP address

  // First value of a query parameter, or `fallback` when absent.
  std::string query_value(std::string_view key, std::string_view fallback = {}) const;
  // All values of a repeated query parameter ("?status=a&status=b").
  std::vector<std::string> query_values(std::string_view key) const;
};

struct ApiResponse {
  int status = 200;
  nlohmann::json body;  // sent as application/json unless `raw` is set
  std::optional<std::string> raw;
  std::string content_type = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;

  static ApiResponse json(nlohmann::json body, int status = 200);
  // {"message": message} plus "code" when given.
  static ApiResponse error(int status, std::string message, std::string code = {});
  static ApiResponse no_content();  // 204
};

enum class Access {
  Public,         // sign-in family, SSO pages, simulator controls
  Authenticated,  // bearer token checked (401) and X-Enterprise-Id matched to its org (403)
};

using Handler = std::function<ApiResponse(const ApiRequest&)>;

// Route table. Patterns are paths below "/api/v1" whose "{name}" segments match one
// path segment each, e.g. "/buyer/cluster/tasks/{taskId}/retry". Literal segments win
// over "{name}" segments when both match.
class ApiRouter {
 public:
  virtual ~ApiRouter() = default;
  virtual void add(std::string method, std::string pattern, Access access, Handler handler) = 0;
};

// Handed out by subscribe-style calls; unsubscribes when destroyed.
class Subscription {
 public:
  virtual ~Subscription() = default;
};

// One live event for the organisation's event stream: an SSE "event:" name and its data.
struct ClusterEvent {
  std::string org_id;
  std::string type;
  nlohmann::json data;
};

// Fan-out of cluster events to the open event streams and to in-process listeners
// (the notification service turns cluster happenings into notifications).
//
// Besides the seven stream event names, the notification service understands these
// (the console's stream client ignores them): "vm.created", "vm.provision-failed",
// "vm.terminated", "node.offline", "budget.alert", "credential.expiring",
// "resource.expiring", "session.anomaly". Their data is an object; "message" is shown
// when present, else "vmId" / "nodeId" name the subject.
class EventHub {
 public:
  using Listener = std::function<void(const ClusterEvent&)>;
  using Subscription = sim::Subscription;

  virtual ~EventHub() = default;
  virtual void publish(ClusterEvent event) = 0;
  // Listeners run on the publishing thread and must not block.
  [[nodiscard]] virtual std::unique_ptr<Subscription> subscribe(Listener listener) = 0;
};

}  // namespace tarvel::sim
