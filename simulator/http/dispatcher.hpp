#pragma once
// From a parsed request to a response: route lookup (404/405), the access check of
// authenticated routes (401/403) and the handler, whose failures become a 500 JSON body.

#include <functional>
#include <map>
#include <string>

#include "simulator/http/route_table.hpp"
#include "simulator/http/service_error.hpp"

namespace tarvel::sim {

using Authenticator =
    std::function<ServiceResult<Principal>(const std::map<std::string, std::string>& headers)>;

ApiResponse dispatch(const RouteTable& routes, const Authenticator& authenticate,
                     ApiRequest& request);

}  // namespace tarvel::sim
