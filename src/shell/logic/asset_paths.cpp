#include "logic/asset_paths.hpp"

#include <algorithm>

#include "core/url/percent_encoding.hpp"

namespace tarvel::shell {
namespace {

// A stored name never holds empty, "." or ".." segments, a backslash or a NUL, so a path that
// does cannot name a stored file and falls back to the entry document.
bool is_plain_relative_name(std::string_view name) {
  if (name.empty() || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  while (start <= name.size()) {
    const auto end = std::min(name.find('/', start), name.size());
    const auto segment = name.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string resolve_asset(std::string_view path,
                          const std::function<bool(std::string_view)>& is_stored) {
  const auto cut = path.find_first_of("?#");
  if (cut != std::string_view::npos) {
    path = path.substr(0, cut);
  }
  while (!path.empty() && path.front() == '/') {
    path.remove_prefix(1);
  }
  const auto decoded = url::percent_decode_strict(path);
  if (!decoded || !is_plain_relative_name(*decoded) || !is_stored(*decoded)) {
    return std::string(entry_document);
  }
  return *decoded;
}

}  // namespace tarvel::shell
