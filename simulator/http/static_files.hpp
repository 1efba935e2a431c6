#pragma once
// The built console served from a directory: content types, caching, and "index.html"
// for the console's own routes. Nothing outside the directory is ever served.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

namespace tarvel::sim {

struct StaticFile {
  std::filesystem::path path;
  std::string content_type;
  std::string cache_control;
  std::string etag;
  std::uintmax_t size = 0;
};

struct StaticNotFound {};
struct StaticForbidden {};

using StaticLookup = std::variant<StaticFile, StaticNotFound, StaticForbidden>;

class StaticFiles {
 public:
  explicit StaticFiles(std::filesystem::path root);

  // `url_path` is the raw path of the request (no query). A path that names no file and
  // whose last segment has no extension is a console route: it gets index.html.
  StaticLookup resolve(std::string_view url_path) const;

  const std::filesystem::path& root() const { return root_; }

 private:
  std::filesystem::path root_;  // canonical
};

}  // namespace tarvel::sim
