/*
 * Splits the input at "&" and each piece at its first "=" before decoding anything, so an escaped
 * "%26" or "%3D" stays part of its name or value.
 */
#include "core/url/form_urlencoded.hpp"

#include <algorithm>

#include "core/url/percent_encoding.hpp"

namespace tarvel::url {
namespace {

std::string decode_component(std::string_view bytes) {
  std::string spaced(bytes);
  // This must precede the percent-decoding, or a plus sent as "%2B" would become a space too.
  std::replace(spaced.begin(), spaced.end(), '+', ' ');
  return to_utf8(decode_utf8(percent_decode(spaced)));
}

}  // namespace

std::vector<std::pair<std::string, std::string>> parse_form_urlencoded(std::string_view input) {
  std::vector<std::pair<std::string, std::string>> pairs;
  while (true) {
    const std::size_t amp = input.find('&');
    const std::string_view piece = input.substr(0, amp);
    if (!piece.empty()) {
      const std::size_t eq = piece.find('=');
      const std::string_view name = piece.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
      pairs.emplace_back(decode_component(name), decode_component(value));
    }
    // The last piece has no "&" after it.
    if (amp == std::string_view::npos) {
      return pairs;
    }
    input.remove_prefix(amp + 1);
  }
}

}  // namespace tarvel::url
