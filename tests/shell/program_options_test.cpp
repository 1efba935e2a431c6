/*
 * Checks how a command line is split into the program's own switches and the arguments it passes
 * on. Recognised switches set fields and disappear from the list; the rest keeps its order. A bad
 * switch value is reported through an optional error instead of being passed on.
 */
#include "logic/program_options.hpp"

#include <gtest/gtest.h>

namespace tarvel::shell {
namespace {

TEST(ProgramOptions, SeparatesOwnOptionsFromDeepLinkArguments) {
  const auto options = read_program_options({"/usr/bin/tarvel-buyer-cluster", "--automation",
                                             "tarvel-buyer-cluster://sso/result?code=abc"});
  EXPECT_TRUE(options.automation);
  EXPECT_FALSE(options.help);
  EXPECT_FALSE(options.version);
  EXPECT_EQ(options.arguments,
            std::vector<std::string>{"tarvel-buyer-cluster://sso/result?code=abc"});

  // The handoff argument looks like a switch but is passed on untouched, in its place between a
  // and b.
  const auto ticket = read_program_options(
      {"prog", "a", "--handoff=0123456789abcdef0123456789abcdef01234567", "b"});
  // The extra parentheses keep the macro from taking the commas inside the braces as separators
  // between its own arguments.
  EXPECT_EQ(ticket.arguments, (std::vector<std::string>{
                                  "a", "--handoff=0123456789abcdef0123456789abcdef01234567", "b"}));

  EXPECT_TRUE(read_program_options({"prog", "--help"}).help);
  EXPECT_TRUE(read_program_options({"prog", "-h"}).help);
  EXPECT_TRUE(read_program_options({"prog", "--version"}).version);
  EXPECT_TRUE(read_program_options({"prog"}).arguments.empty());
}

TEST(ProgramOptions, CompositingSwitchAndDebugLog) {
  const auto options = read_program_options(
      {"prog", "--compositing=off", "--debug-log", "tarvel-buyer-cluster://x"});
  EXPECT_EQ(options.compositing, CompositingRequest::off);
  EXPECT_TRUE(options.debug_log);
  EXPECT_FALSE(options.error);
  EXPECT_EQ(options.arguments, std::vector<std::string>{"tarvel-buyer-cluster://x"});

  EXPECT_EQ(read_program_options({"prog"}).compositing, CompositingRequest::automatic);
  EXPECT_FALSE(read_program_options({"prog"}).debug_log);

  // A mistyped value must stop the program, not be passed on as a deep link.
  const auto wrong = read_program_options({"prog", "--compositing=gpu"});
  // The error is dereferenced next, so the test has to end here if there is none.
  ASSERT_TRUE(wrong.error);
  EXPECT_NE(wrong.error->find("--compositing"), std::string::npos);
  EXPECT_TRUE(wrong.arguments.empty());
}

TEST(ProgramOptions, VersionAndHelpNameTheProgram) {
  // The version is written out, so raising the program's version means changing this line too.
  EXPECT_EQ(version_text(), "tarvel-buyer-cluster 0.1.1\n");
  EXPECT_NE(help_text().find("Usage: tarvel-buyer-cluster"), std::string::npos);
}

}  // namespace
}  // namespace tarvel::shell
