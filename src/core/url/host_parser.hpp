#pragma once
// Host parsing of the URL Standard: bracketed IPv6, IPv4 in all its legacy number forms,
// domains (international ones through IDNA) and the opaque hosts of non-special schemes.

#include <expected>
#include <string>
#include <string_view>

namespace tarvel::url {

// Parses `input` (code points, never empty for a domain) and returns the host as it is
// serialised: "[v6]", dotted IPv4, the domain's ASCII form or the encoded opaque host.
std::expected<std::string, std::string> parse_host(std::u32string_view input, bool is_opaque);

}  // namespace tarvel::url
