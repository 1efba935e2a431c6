/*
 * Decides whether a path from outside may be opened in the console, replacing a refused one with
 * "/".
 */
#include "core/deeplink/in_app_path.hpp"

#include <algorithm>

#include "core/url/percent_encoding.hpp"

namespace tarvel::deeplink {
namespace {

bool is_control(char32_t c) {
  return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

}  // namespace

bool is_in_app_path(std::string_view path) {
  if (path.empty() || path.size() > kMaxInAppPathLength || path[0] != '/') {
    return false;
  }
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) {
    return false;
  }
  if (!url::is_valid_utf8(path)) {
    return false;
  }
  // Checked per code point, not per byte: "É" is the bytes C3 89, and 89 alone would look like a
  // control character.
  const std::u32string decoded = url::decode_utf8(path);
  return std::none_of(decoded.begin(), decoded.end(), is_control);
}

std::string in_app_path_or_root(std::string_view path) {
  return is_in_app_path(path) ? std::string(path) : std::string("/");
}

}  // namespace tarvel::deeplink
