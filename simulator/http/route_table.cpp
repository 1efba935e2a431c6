/*
 * Stores routes as lists of segments and finds the best one for a method and path. A lookup scans
 * the whole table, because a later route may be more specific and a miss on the method must still
 * gather the methods that would fit. Parameter values are extracted once the winner is known.
 */
#include "simulator/http/route_table.hpp"

#include <algorithm>

#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace {

bool is_param(std::string_view segment) {
  // "{}" has no name and so counts as a literal.
  return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

}  // namespace

void RouteTable::add(std::string method, std::string pattern, Access access, Handler handler) {
  Route route{std::move(method), {}, access, std::move(handler)};
  for (auto segment : split_path(pattern)) {
    route.segments.emplace_back(segment);
  }
  routes_.push_back(std::move(route));
}

RouteLookup RouteTable::find(std::string_view method, std::string_view path) const {
  auto segments = split_path(path);
  const Route* best = nullptr;
  std::vector<bool> best_shape;  // true where the route has a literal segment
  std::vector<std::string> allowed;

  for (const Route& route : routes_) {
    if (route.segments.size() != segments.size()) {
      continue;
    }
    std::vector<bool> shape;
    bool matches = true;
    for (std::size_t i = 0; i < segments.size() && matches; ++i) {
      const std::string& want = route.segments[i];
      if (is_param(want)) {
        // A parameter doesn't match an empty segment.
        matches = !segments[i].empty();
        shape.push_back(false);
      } else {
        matches = want == segments[i];
        shape.push_back(true);
      }
    }
    if (!matches) {
      continue;
    }
    if (route.method != method) {
      if (std::ranges::find(allowed, route.method) == allowed.end()) {
        allowed.push_back(route.method);
      }
      continue;
    }
    // Vectors compare element by element and true ranks above false. For "/vms/summary", the
    // pattern "/vms/summary" has the shape {true, true} and beats "/vms/{id}" with {true, false}.
    // Equal shapes keep the route added first.
    if (best == nullptr || shape > best_shape) {
      best = &route;
      best_shape = std::move(shape);
    }
  }

  if (best == nullptr) {
    if (!allowed.empty()) {
      return MethodNotAllowed{std::move(allowed)};
    }
    return NoRoute{};
  }
  // The handler pointer refers to an element of routes_; a later add() may reallocate the vector
  // and leave it dangling.
  RouteMatch match{&best->handler, best->access, {}};
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const std::string& want = best->segments[i];
    if (is_param(want)) {
      // Decoding follows matching, so an encoded slash in a value can't change how the path was
      // split.
      match.params[want.substr(1, want.size() - 2)] = percent_decode(segments[i]);
    }
  }
  return match;
}

}  // namespace tarvel::sim
