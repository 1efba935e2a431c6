#pragma once
// A refused request as a service reports it: status, message for the operator, code.

#include <expected>
#include <string>

#include <nlohmann/json.hpp>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

struct ServiceError {
  int status = 400;
  std::string message;
  std::string code;
};

template <typename T>
using ServiceResult = std::expected<T, ServiceError>;

inline ServiceError bad_request(std::string message) {
  return {400, std::move(message), "BAD_REQUEST"};
}

inline ApiResponse to_response(const ServiceError& error) {
  return ApiResponse::error(error.status, error.message, error.code);
}

inline ApiResponse to_response(const ServiceResult<nlohmann::json>& result, int status = 200) {
  return result ? ApiResponse::json(*result, status) : to_response(result.error());
}

}  // namespace tarvel::sim
