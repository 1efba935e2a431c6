#pragma once
// Host parsing of the URL Standard: bracketed IPv6, IPv4 in all its legacy number forms,
// ASCII domains and the opaque hosts of non-special schemes.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tarvel::url {

// Parses `input` (code points, never empty for a domain) and returns the host as it is
// serialised: "[v6]", dotted IPv4, a lower-cased domain or the encoded opaque host.
// Domains beyond ASCII are refused: this parser carries no IDNA mapping.
std::expected<std::string, std::string> parse_host(std::u32string_view input, bool is_opaque);

std::expected<std::uint32_t, std::string> parse_ipv4(std::string_view input);
std::expected<std::array<std::uint16_t, 8>, std::string> parse_ipv6(std::u32string_view input);

std::string serialize_ipv4(std::uint32_t address);
std::string serialize_ipv6(const std::array<std::uint16_t, 8>& address);

}  // namespace tarvel::url
