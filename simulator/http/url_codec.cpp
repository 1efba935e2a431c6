/*
 * Encodes text for query values, collects query pairs into a multimap and cuts paths at slashes.
 * The functions keep no state; form decoding is left to the core parser.
 */
#include "simulator/http/url_codec.hpp"

#include <array>
#include <utility>

#include "core/url/form_urlencoded.hpp"

namespace tarvel::sim {

std::string percent_encode(std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  for (char c : text) {
    // Through unsigned char, byte 0xE4 shifts to 14 and masks to 4, giving "%E4"; a negative char
    // would index outside kHex.
    auto byte = static_cast<unsigned char>(c);
    bool unreserved = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                      (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4U]);
      out.push_back(kHex[byte & 0x0FU]);
    }
  }
  return out;
}

std::multimap<std::string, std::string> parse_query(std::string_view query) {
  std::multimap<std::string, std::string> pairs;
  for (auto& [name, value] : url::parse_form_urlencoded(query)) {
    pairs.emplace(std::move(name), std::move(value));
  }
  return pairs;
}

// The segments are views into the caller's text, which must outlive them. An empty path or "/"
// gives one empty segment, and "a//b" keeps the empty one in the middle.
std::vector<std::string_view> split_path(std::string_view path) {
  std::vector<std::string_view> segments;
  if (!path.empty() && path.front() == '/') {
    path.remove_prefix(1);
  }
  while (true) {
    auto slash = path.find('/');
    segments.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) {
      break;
    }
    path.remove_prefix(slash + 1);
  }
  return segments;
}

}  // namespace tarvel::sim
