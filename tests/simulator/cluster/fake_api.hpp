/*
 * Lets request handlers run inside a test without a network. Handlers are registered through
 * FakeRouter::add; call then builds a request from a method and a target, chooses the matching
 * route, fills in its parameters and principal, and returns the handler's answer. RecordingHub
 * keeps published events in order for the test to read later, and principal_with builds the
 * caller's identity. Routes have to be added before the call that needs them.
 */
#pragma once
// An in-process stand-in for the HTTP server: a route table that matches "{name}"
// segments the way the real one does, and an event hub that records what is published.

#include <algorithm>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/http/api.hpp"

namespace tarvel::sim::testing {

class FakeRouter : public ApiRouter {
 public:
  void add(std::string method, std::string pattern, Access access, Handler handler) override {
    // The pattern goes through the same split as the request path, so leading, trailing and
    // doubled slashes make no difference on either side.
    routes_.push_back({std::move(method), split(pattern), access, std::move(handler)});
  }

  // `target` is a path below /api/v1 with an optional query ("?a=1&b=2", no encoding).
  ApiResponse call(const std::string& method, const std::string& target,
                   std::optional<Principal> principal, nlohmann::json body = nullptr) const {
    ApiRequest request;
    request.method = method;
    const auto q = target.find('?');
    request.path = target.substr(0, q);
    if (q != std::string::npos) {
      std::stringstream query(target.substr(q + 1));
      std::string pair;
      while (std::getline(query, pair, '&')) {
        const auto eq = pair.find('=');
        // Splits at the first "=", so "a=1=2" gives the name "a" and the value "1=2". A pair
        // without "=" becomes a name with an empty value.
        request.query.emplace(pair.substr(0, eq),
                              eq == std::string::npos ? "" : pair.substr(eq + 1));
      }
    }
    request.body = std::move(body);
    const auto segments = split(request.path);
    const Route* best = nullptr;
    // Starts below zero so that a route made only of parameters, which scores 0, can still be
    // chosen.
    int best_literals = -1;
    for (const auto& route : routes_) {
      if (route.method != method || route.segments.size() != segments.size())
        continue;
      int literals = 0;
      bool ok = true;
      for (std::size_t i = 0; i < segments.size() && ok; ++i) {
        const bool param = route.segments[i].starts_with('{');
        ok = param || route.segments[i] == segments[i];
        literals += param ? 0 : 1;
      }
      // The route with the most literal segments wins: for "nodes/bulk", the pattern "nodes/bulk"
      // scores 2 and "nodes/{id}" scores 1. On a tie the route added first stays, because the
      // comparison is strict.
      if (ok && literals > best_literals) {
        best = &route;
        best_literals = literals;
      }
    }
    if (best == nullptr) {
      ApiResponse missing;
      missing.status = 404;
      missing.body = {{"message", "no route"}};
      return missing;
    }
    // Parameters are filled in only after the choice, so routes that lost leave nothing behind.
    // The braces are cut off: "{id}" has four characters, and the two from position 1 are "id".
    for (std::size_t i = 0; i < segments.size(); ++i) {
      const auto& s = best->segments[i];
      if (s.starts_with('{'))
        request.params[s.substr(1, s.size() - 2)] = segments[i];
    }
    // On a route with any other access level the handler sees no principal, even if the test
    // passed one.
    if (best->access == Access::Authenticated)
      request.principal = std::move(principal);
    ApiResponse response = best->handler(request);
    // Answers written as JSON text are read back as a client would.
    if (response.raw && response.content_type.starts_with("application/json"))
      response.body = nlohmann::json::parse(*response.raw);
    return response;
  }

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;
    Access access;
    Handler handler;
  };
  static std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> out;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/')) {
      if (!part.empty())
        out.push_back(part);
    }
    return out;
  }
  std::vector<Route> routes_;
};

class RecordingHub : public EventHub {
 public:
  void publish(ClusterEvent event) override {
    const std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  // The listener is dropped and not called; published events go only into the recorded list.
  std::unique_ptr<Subscription> subscribe(Listener) override {
    return std::make_unique<Subscription>();
  }
  // Returns a copy made under the lock, so the caller can walk it while other threads go on
  // publishing.
  std::vector<ClusterEvent> events() const {
    const std::lock_guard lock(mutex_);
    return events_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<ClusterEvent> events_;
};

inline Principal principal_with(std::string org, std::vector<std::string> scopes) {
  Principal p;
  p.user_id = "u-1";
  p.org_id = std::move(org);
  p.scopes = std::move(scopes);
  return p;
}

}  // namespace tarvel::sim::testing
