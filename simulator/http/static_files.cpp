/*
 * Maps a request path to a file under one root directory, or to a refusal. resolve() decodes the
 * path, rejects suspicious segments and builds a relative path; file_at() then resolves symlinks
 * and fills in size, ETag and caching. The two checks complement each other: the first reads the
 * text of the path, the second reads where the file really lies.
 */
#include "simulator/http/static_files.hpp"

#include <algorithm>
#include <optional>
#include <utility>

#include "core/media_type/media_type.hpp"
#include "simulator/http/url_codec.hpp"

namespace tarvel::sim {
namespace fs = std::filesystem;
namespace {

// Compares whole path components, so with root /srv/www the candidate /srv/www2/a fails at "www2",
// where a string prefix test would pass.
bool inside(const fs::path& root, const fs::path& candidate) {
  auto [root_end, _] = std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end());
  return root_end == root.end();
}

std::optional<StaticFile> file_at(const fs::path& root, const fs::path& path, bool hashed) {
  std::error_code error;
  // canonical() also fails for a missing path, which is how "no such file" ends up as nullopt.
  fs::path real = fs::canonical(path, error);
  if (error || !inside(root, real) || !fs::is_regular_file(real, error)) {
    return std::nullopt;
  }
  StaticFile file;
  file.path = real;
  file.size = fs::file_size(real, error);
  auto modified = fs::last_write_time(real, error).time_since_epoch().count();
  // Appended piecewise: g++ 12 at -O3 misreads `"\"" + std::string` as an overlapping copy.
  file.etag = std::to_string(file.size);
  file.etag.append("-").append(std::to_string(modified));
  file.etag.insert(file.etag.begin(), '"');
  file.etag.push_back('"');
  file.content_type = media::content_type_for(real.filename().string());
  // Vite names the files under assets/ after their content, so they never change.
  file.cache_control = hashed ? "public, max-age=31536000, immutable" : "no-cache";
  return file;
}

}  // namespace

StaticFiles::StaticFiles(fs::path root) : root_(fs::canonical(root)) {}

StaticLookup StaticFiles::resolve(std::string_view url_path) const {
  // Decoding comes before the checks, so an encoded ".." is seen as "..".
  std::string decoded = percent_decode(url_path);
  if (decoded.empty() || decoded.front() != '/' || decoded.find('\0') != std::string::npos ||
      decoded.find('\\') != std::string::npos) {
    return StaticForbidden{};
  }
  fs::path relative;
  for (auto segment : split_path(decoded)) {
    if (segment == "..") {
      return StaticForbidden{};
    }
    if (!segment.empty() && segment != ".") {
      relative /= std::string(segment);
    }
  }
  if (!relative.empty()) {
    if (auto file = file_at(root_, root_ / relative, relative.begin()->string() == "assets")) {
      return *file;
    }
    // A missing /logo.png is a 404 here, while /settings goes on to index.html.
    if (relative.has_extension()) {
      return StaticNotFound{};
    }
  }
  if (auto index = file_at(root_, root_ / "index.html", false)) {
    return *index;
  }
  return StaticNotFound{};
}

}  // namespace tarvel::sim
