#pragma once
// Which Host headers the server answers. A page on another site can make a browser send
// requests here, and with a host name that it points at 127.0.0.1 (DNS rebinding) it can
// even read the answers; the Host header then names that site. So only the names this
// server is really reached by are served: "localhost", the IP address it listens on (any
// IP address when it listens on all of them) and the host of its public address.

#include <string>
#include <string_view>
#include <vector>

namespace tarvel::sim {

class HostCheck {
 public:
  // `listen_address` as bound ("127.0.0.1", "::1", "0.0.0.0"); `names` are further host
  // names to accept (e.g. that of --public-url).
  HostCheck(std::string_view listen_address, std::vector<std::string> names);

  // `host` is the Host header's value: a name or IP address, optionally with ":port";
  // IPv6 addresses in brackets.
  bool allows(std::string_view host) const;

 private:
  std::string listen_address_;      // normalised; empty when listening on every address
  std::vector<std::string> names_;  // lower case
};

}  // namespace tarvel::sim
