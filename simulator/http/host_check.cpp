/*
 * Compares the Host header's name or address with what the server is reached by. The constructor
 * brings the accepted names and the listening address into normal form; each check splits off the
 * port, tries the names, then tries the host as an IP literal. The port must be digits but isn't
 * compared with the one listened on.
 */
#include "simulator/http/host_check.hpp"

#include <algorithm>

#include <boost/asio/ip/address.hpp>

namespace tarvel::sim {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
  });
  return out;
}

// The host part of a Host header value, or "" when the value is malformed.
std::string_view host_part(std::string_view value) {
  std::string_view host = value;
  std::string_view port;
  if (value.starts_with('[')) {
    auto close = value.find(']');
    if (close == std::string_view::npos) {
      return {};
    }
    // "[::1]:4200" has its closing bracket at 4, so the host is "::1" and the rest ":4200". IPv6
    // without brackets fails: in "::1" the first colon is at 0, which leaves an empty host.
    host = value.substr(1, close - 1);
    std::string_view rest = value.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) {
      return {};
    }
    port = rest.empty() ? rest : rest.substr(1);
  } else if (auto colon = value.find(':'); colon != std::string_view::npos) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
  }
  if (!std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
    return {};
  }
  return host;
}

}  // namespace

HostCheck::HostCheck(std::string_view listen_address, std::vector<std::string> names) {
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(std::string(listen_address), error);
  if (!error && !address.is_unspecified()) {
    listen_address_ = address.to_string();
  }
  names_.emplace_back("localhost");
  for (std::string_view name : names) {
    // A URL writes an IPv6 host in brackets, but host_part returns it bare, so the brackets come
    // off here too.
    if (name.size() > 2 && name.starts_with('[') && name.ends_with(']')) {
      name = name.substr(1, name.size() - 2);
    }
    names_.push_back(lower(name));
  }
}

bool HostCheck::allows(std::string_view value) const {
  std::string_view host = host_part(value);
  if (host.empty()) {
    return false;
  }
  if (std::ranges::find(names_, lower(host)) != names_.end()) {
    return true;
  }
  // An address literal cannot be rebound to this machine by someone else's DNS.
  boost::system::error_code error;
  auto address = boost::asio::ip::make_address(std::string(host), error);
  if (error || address.is_v6() != value.starts_with('[')) {
    return false;
  }
  // Both sides are to_string() output, so different spellings of one IPv6 address compare equal.
  return listen_address_.empty() || address.to_string() == listen_address_;
}

}  // namespace tarvel::sim
