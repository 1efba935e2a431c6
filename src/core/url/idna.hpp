#pragma once
// Domain to ASCII as the URL Standard asks for it: UTS #46 non-transitional processing with
// CheckBidi and CheckJoiners on, CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength off, and
// "xn--" labels that are not valid Punycode refused. The Unicode tables come from libidn2.

#include <expected>
#include <string>
#include <string_view>

namespace tarvel::url {

// The ASCII form of a domain given as code points (already percent-decoded). The result may
// still hold forbidden domain code points; the host parser checks those. The error is a short
// reason, for logs only.
std::expected<std::string, std::string> domain_to_ascii(std::u32string_view domain);

}  // namespace tarvel::url
