// Answers written field by field read exactly as the document writer would have written them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "simulator/cluster/json_text.hpp"

namespace tarvel::sim::cluster {
namespace {

// Produces the reference text: compact, with non-ASCII characters left as they are, and with
// broken UTF-8 replaced instead of raising an exception. The last setting is what gives the cut
// and lone byte cases an expected result.
std::string writer_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

TEST(JsonText, StringsAreEscapedAsTheDocumentWriterDoes) {
  // The string with an embedded zero byte needs its length of 11 given, since it would otherwise
  // end after "nul".
  const std::string cases[] = {
      "",
      "node-0001",
      R"(say "hi" \ bye)",
      "tab\there, bell\a",
      std::string("nul\0 inside", 11),
      "line\nbreak\r\f\b",
      "del\x7f",
      "节点 准入中",
      "cut \xe8\x8a utf-8",
      "lone \xff byte",
  };
  for (const auto& text : cases) {
    JsonText out;
    out.string(text);
    EXPECT_EQ(out.text(), writer_text(text)) << text;
  }
}

TEST(JsonText, NumbersReadAsTheDocumentWriterWritesThem) {
  // The sum 0.1 + 0.2 needs 17 significant digits to read back unchanged, 1e-05 is written with an
  // exponent, and 1.0 must keep its fraction to stay a floating-point number.
  for (const double number : {0.0, 0.35, 1.0, -2.5, 0.1 + 0.2, 1e-05, 123456789012345678.0}) {
    JsonText out;
    out.number(number);
    EXPECT_EQ(out.text(), writer_text(number)) << number;
  }
  // The smallest 64-bit value is an edge case because its magnitude does not fit the signed type.
  for (const std::int64_t number :
       {std::int64_t{0}, std::int64_t{-7}, std::int64_t{1'800'000'000'000},
        std::numeric_limits<std::int64_t>::min()}) {
    JsonText out;
    out.number(number);
    EXPECT_EQ(out.text(), writer_text(number));
  }
  JsonText out;
  // This value is beyond the signed range, so it would come out wrong if it passed through a
  // signed integer.
  out.number(std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(out.text(), writer_text(std::numeric_limits<std::uint64_t>::max()));
}

TEST(JsonText, CommasFallBetweenMembersAndItems) {
  // Raw text is copied without a comma, so the first object after "[" must not get one, while the
  // item and the object that follow must. Empty containers and a nested document must not disturb
  // this.
  JsonText out;
  out.raw(R"({"list":[)")
      .begin_object()
      .field("a", 1)
      .key("b")
      .begin_array()
      .string("x")
      .boolean(false)
      .begin_object()
      .end_object()
      .end_array()
      .key("c")
      .value(nlohmann::json{{"k", nullptr}})
      .end_object()
      .item(nlohmann::json::array())
      .begin_object()
      .end_object()
      .raw("]}");
  EXPECT_EQ(out.text(), R"({"list":[{"a":1,"b":["x",false,{}],"c":{"k":null}},[],{}]})");
}

}  // namespace
}  // namespace tarvel::sim::cluster
