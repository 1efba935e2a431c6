/*
 * Passes file names to content_type_for and compares the whole returned string, charset part
 * included.
 */
#include <gtest/gtest.h>

#include "core/media_type/media_type.hpp"

namespace tarvel::media {
namespace {

TEST(ContentType, FollowsTheExtension) {
  // Case does not matter (index.CSS), and only the last path component counts: the dot in
  // assets.v2/LICENSE belongs to the directory, so that name gets the default.
  const std::vector<std::pair<std::string_view, std::string_view>> cases = {
      {"index.html", "text/html; charset=utf-8"},
      {"assets/index-3f2a.js", "text/javascript; charset=utf-8"},
      {"assets/index.CSS", "text/css; charset=utf-8"},
      {"locales/zh-CN/auth.json", "application/json; charset=utf-8"},
      {"assets/feishu.svg", "image/svg+xml"},
      {"assets/font.woff2", "font/woff2"},
      {"assets.v2/LICENSE", "application/octet-stream"},
      {"data.bin", "application/octet-stream"},
      {"a.unknown", "application/octet-stream"},
  };
  for (const auto& [name, type] : cases) {
    EXPECT_EQ(content_type_for(name), type) << name;
  }
}

}  // namespace
}  // namespace tarvel::media
