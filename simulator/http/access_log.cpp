/*
 * Builds the log line for a request and masks secret query values on the way. access_log_line
 * passes the target through redact_target, which goes over the query pair by pair and leaves the
 * path as it is.
 */
#include "simulator/http/access_log.hpp"

#include <algorithm>
#include <array>
#include <cstdio>

#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace {

constexpr std::array<std::string_view, 6> kSecretParams = {
    "access_token", "refresh_token", "token", "ticket", "password", "id_token"};

}  // namespace

std::string redact_target(std::string_view target) {
  auto question = target.find('?');
  if (question == std::string_view::npos) {
    return std::string(target);
  }
  std::string out(target.substr(0, question + 1));
  std::string_view query = target.substr(question + 1);
  bool first = true;
  while (true) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    auto eq = pair.find('=');
    // The name is decoded only for the comparison, so "access%5Ftoken=abc" is masked as well,
    // while the output keeps the original spelling.
    std::string name = percent_decode(pair.substr(0, eq));
    out += first ? "" : "&";
    first = false;
    // A name without "=" has no value to hide and is copied unchanged.
    if (eq != std::string_view::npos &&
        std::ranges::find(kSecretParams, std::string_view(name)) != kSecretParams.end()) {
      out += std::string(pair.substr(0, eq)) + "=***";
    } else {
      out += pair;
    }
    if (amp == std::string_view::npos) {
      break;
    }
    query.remove_prefix(amp + 1);
  }
  return out;
}

std::string access_log_line(std::string_view peer, std::string_view method, std::string_view target,
                            int status, double millis) {
  std::array<char, 32> timing{};
  if (std::snprintf(timing.data(), timing.size(), "%.1fms", millis) < 0) {
    timing[0] = '\0';
  }
  return std::string(peer) + " " + std::string(method) + " " + redact_target(target) + " " +
         std::to_string(status) + " " + timing.data();
}

}  // namespace tarvel::sim
