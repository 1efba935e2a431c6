/*
 * Checks how the saved configuration gets its path and its text: a home directory becomes a file
 * path, JSON becomes a CliConfig, and a CliConfig becomes JSON again. Path cases run on given
 * values first and then on the process's HOME, which the whole test program shares and which is
 * therefore put back at the end. Parsing and serialising both return a result that tests false on
 * failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/cli_config/cli_config.hpp"

namespace {

using namespace tarvel::cli_config;

TEST(CliConfigPath, UnderHomeElseTmp) {
  EXPECT_EQ(cli_config_path("/home/op"), "/home/op/.tarvel/config.json");
  EXPECT_EQ(cli_config_path(std::nullopt), "/tmp/.tarvel/config.json");
  EXPECT_EQ(cli_config_path(""), ".tarvel/config.json");  // relative to the working directory
}

TEST(CliConfigPath, ReadsHomeFromTheEnvironment) {
  const char* saved = std::getenv("HOME");
  // Copied before the first setenv, because the pointer from getenv may stop being valid once the
  // variable changes.
  const std::optional<std::string> original =
      saved ? std::optional<std::string>(saved) : std::nullopt;

  setenv("HOME", "/srv/op", 1);
  EXPECT_EQ(cli_config_path_from_environment(), "/srv/op/.tarvel/config.json");
#ifndef _WIN32
  // Windows keeps the environment in UTF-16, so it never holds bytes that are not UTF-8: this
  // byte, set through the code-page call, arrives as the letter it stands for there.
  setenv("HOME", "/srv/\xFF", 1);  // not UTF-8
  EXPECT_EQ(cli_config_path_from_environment(), "/tmp/.tarvel/config.json");
#endif
  unsetenv("HOME");
  EXPECT_EQ(cli_config_path_from_environment(), "/tmp/.tarvel/config.json");

  if (original) {
    setenv("HOME", original->c_str(), 1);
  }
}

TEST(CliConfigFormat, ReadsObjectsAndThreeElementArrays) {
  // Objects are matched by key in any order, with unknown keys ignored and absent or null ones
  // left as nullopt. Arrays are matched by position, so ["a", null, "/b"] fills apiBase and
  // browserPath only.
  const struct {
    const char* text;
    CliConfig config;
  } cases[] = {
      {R"({"apiBase":"a","token":"t","browserPath":"/b"})", {"a", "t", "/b"}},
      {R"({"browserPath":"/b","extra":[1,2],"apiBase":null})", {std::nullopt, std::nullopt, "/b"}},
      {"{}", {}},
      {R"(["a", null, "/b"])", {"a", std::nullopt, "/b"}},
      {" \n{\"token\":\"\xE4\xBB\xA4\xE7\x89\x8C\"}\n",
       {std::nullopt, "\xE4\xBB\xA4\xE7\x89\x8C", std::nullopt}},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_cli_config(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.config) << c.text;
  }
}

TEST(CliConfigFormat, RefusesOtherShapes) {
  // A repeated key, a wrong value type, two or four array elements, text after the closing brace
  // and bytes that are not UTF-8 each refuse the whole input; no partial result comes back.
  for (const char* text : {
           R"({"browserPath":"/a","browserPath":"/b"})",
           R"({"browserPath":5})",
           R"({"token":["t"]})",
           R"(["a","t"])",
           R"(["a","t","/b",null])",
           R"(["a","t",false])",
           R"("a")",
           "null",
           "{",
           R"({"token":"t"} x)",
           "{\"token\":\"\xFF\"}",
       }) {
    EXPECT_FALSE(parse_cli_config(text)) << text;
  }
}

TEST(CliConfigFormat, WritesFiveLinesInKeyOrder) {
  EXPECT_EQ(serialize_cli_config({"https://h/api", "tok", std::nullopt}),
            "{\n"
            "  \"apiBase\": \"https://h/api\",\n"
            "  \"token\": \"tok\",\n"
            "  \"browserPath\": null\n"
            "}");
  EXPECT_EQ(serialize_cli_config({"", "q\"\\\n\x01", "C:\\\xE6\xB5\x8F\xE8\xA7\x88\xE5\x99\xA8"}),
            "{\n"
            "  \"apiBase\": \"\",\n"
            "  \"token\": \"q\\\"\\\\\\n\\u0001\",\n"
            "  \"browserPath\": \"C:\\\\\xE6\xB5\x8F\xE8\xA7\x88\xE5\x99\xA8\"\n"
            "}");
  EXPECT_FALSE(serialize_cli_config({"\xFF", "t", std::nullopt}));
}

}  // namespace
