/*
 * Feeds text to the strict parser and checks that ordinary JSON gives a usable value, while
 * repeated keys, or input that is not exactly one complete document, give an empty result.
 */
#include "core/json/strict_json.hpp"

#include <gtest/gtest.h>

namespace {

using tarvel::json::parse_strict;

TEST(StrictJson, AcceptsOrdinaryDocuments) {
  const auto doc = parse_strict(R"( {"a": [1, {"b": null}], "c": {"a": 2.5, "b": "x"}} )");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["a"][1]["b"], nullptr);
  EXPECT_EQ((*doc)["c"]["a"], 2.5);
  EXPECT_EQ((*doc)["c"]["b"], "x");
}

TEST(StrictJson, RefusesWhatTheLenientReaderWouldAccept) {
  struct Case {
    const char* text;
    const char* why;
  };
  const Case cases[] = {
      {R"({"a":1,"a":2})", "duplicate key at top level"},
      {R"({"o":{"k":1,"k":1}})", "duplicate key in a nested object"},
      {R"([{"k":1},{"x":1,"k":2,"x":3}])", "duplicate key inside an array element"},
      {R"({"a":1} x)", "trailing garbage"},
      {R"({"a":1}{})", "a second document"},
      {R"({"a":)", "truncated"},
      {"", "empty input"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_strict(c.text)) << c.why;
  }
}

TEST(StrictJson, SameKeyInSiblingObjectsIsFine) {
  const auto doc = parse_strict(R"({"x":{"k":1},"y":{"k":2},"z":[{"k":3},{"k":4}]})");
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ((*doc)["z"][1]["k"], 4);
}

}  // namespace
