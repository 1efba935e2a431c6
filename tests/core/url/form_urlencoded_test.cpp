/*
 * Checks the decoding of form-urlencoded text into ordered name and value pairs: repeated names
 * are kept, empty segments dropped, broken percent escapes left as written, and a byte that is not
 * valid UTF-8 becomes U+FFFD.
 */
#include <gtest/gtest.h>

#include "core/url/form_urlencoded.hpp"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using tarvel::url::parse_form_urlencoded;

TEST(FormUrlencoded, DecodesPairsInOrder) {
  const struct {
    const char* input;
    Pairs expected;
  } cases[] = {
      {"a=1&b=2&a=3", {{"a", "1"}, {"b", "2"}, {"a", "3"}}},
      {"a+b=c%20d+e", {{"a b", "c d e"}}},
      {"&&a&", {{"a", ""}}},
      {"=x&y=", {{"", "x"}, {"y", ""}}},
      {"a=b=c", {{"a", "b=c"}}},
      {"a=%zz%4&%2B=%2b", {{"a", "%zz%4"}, {"+", "+"}}},
      {"%FF=%C3%A9", {{"\xEF\xBF\xBD", "\xC3\xA9"}}},
      {"", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_form_urlencoded(c.input), c.expected) << c.input;
  }
}

}  // namespace
