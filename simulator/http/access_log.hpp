#pragma once
// One line per request on standard error. Secrets never reach it: token, ticket and
// password query parameters are masked, and request bodies are never logged.

#include <string>
#include <string_view>

namespace tarvel::sim {

// "/api/v1/x?access_token=abc&a=1" → "/api/v1/x?access_token=***&a=1".
std::string redact_target(std::string_view target);

std::string access_log_line(std::string_view peer, std::string_view method, std::string_view target,
                            int status, double millis);

}  // namespace tarvel::sim
