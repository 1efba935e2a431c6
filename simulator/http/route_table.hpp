#pragma once
// The server's route table: patterns below "/api/v1" with "{name}" segments.

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

struct RouteMatch {
  const Handler* handler = nullptr;
  Access access = Access::Authenticated;
  std::map<std::string, std::string> params;
};

// The path exists, but not for this method; `allowed` lists the methods it has.
struct MethodNotAllowed {
  std::vector<std::string> allowed;
};

struct NoRoute {};

using RouteLookup = std::variant<RouteMatch, MethodNotAllowed, NoRoute>;

class RouteTable final : public ApiRouter {
 public:
  void add(std::string method, std::string pattern, Access access, Handler handler) override;

  // `path` is the raw path below "/api/v1"; "{name}" values are percent-decoded.
  // When several patterns match, the one with a literal segment at the first place
  // where they differ wins.
  RouteLookup find(std::string_view method, std::string_view path) const;

 private:
  struct Route {
    std::string method;
    std::vector<std::string> segments;  // "{name}" marks a parameter
    Access access;
    Handler handler;
  };
  std::vector<Route> routes_;
};

}  // namespace tarvel::sim
