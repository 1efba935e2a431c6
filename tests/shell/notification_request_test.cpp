/*
 * Covers a desktop notification request from its JSON text to the command that would show it. The
 * first two tests call the reader directly and look at the parsed fields or at the argument named
 * in the error. The last one sends the same kind of text through the command handlers, where a bad
 * argument is reported before the lack of a running application.
 */
#include "logic/notification_request.hpp"
#include "logic/command_dispatch.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarvel::shell {
namespace {

// Goes through the JSON library so that quotes and control characters arrive escaped, as the tab
// in one of the refused paths does.
std::string args(std::string_view id, std::string_view title, std::string_view body,
                 std::string_view path) {
  return nlohmann::json{{"id", id}, {"title", title}, {"body", body}, {"path", path}}.dump();
}

// Appends whole pieces, so a multi-byte character is not cut; half a character would make dump()
// throw on invalid UTF-8.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) {
    out += piece;
  }
  return out;
}

TEST(NotificationRequest, ReadsShortTextsAndAConsoleTarget) {
  const auto request = read_notification_request(
      args("node-offline", "节点离线", "node-7 离线 · 另有 2 条", "/nodes?node=node-7"));
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->id, "node-offline");
  EXPECT_EQ(request->title, "节点离线");
  EXPECT_EQ(request->path, "/nodes?node=node-7");

  // Lengths count characters, not bytes: 120 Chinese characters are a full title.
  EXPECT_TRUE(read_notification_request(args("a", repeated("节", 120), repeated("点", 500), "/")));
  EXPECT_TRUE(read_notification_request(args("a", "t", "", "/")));
}

TEST(NotificationRequest, RefusesNamingTheArgument) {
  // The long texts sit one past a limit: a title of 121 characters fails where 120 passed above,
  // and a body of 501 fails where 500 passed.
  const struct {
    std::string args;
    std::string key;
  } cases[] = {
      {"[]", "args"},
      {"not json", "args"},
      {R"({"title":"t","body":"b","path":"/"})", "id"},
      {R"({"id":"a","title":1,"body":"b","path":"/"})", "title"},
      {R"({"id":"a","title":"t","body":null,"path":"/"})", "body"},
      {args("", "t", "b", "/"), "id"},
      {args("Node", "t", "b", "/"), "id"},
      {args("a b", "t", "b", "/"), "id"},
      {args(repeated("a", 65), "t", "b", "/"), "id"},
      {args("a", "", "b", "/"), "title"},
      {args("a", repeated("节", 121), "b", "/"), "title"},
      {args("a", "t", repeated("b", 501), "/"), "body"},
      {args("a", "t", "b", "https://evil.example/"), "path"},
      {args("a", "t", "b", "//evil.example/"), "path"},
      {args("a", "t", "b", "nodes"), "path"},
      {args("a", "t", "b", "/\t/evil.example"), "path"},
  };
  for (const auto& c : cases) {
    const auto request = read_notification_request(c.args);
    ASSERT_FALSE(request) << c.args;
    // The backticks belong to the search text; a bare "id" would also be found inside a word such
    // as "invalid".
    EXPECT_NE(request.error().find("`" + c.key + "`"), std::string::npos) << request.error();
  }
}

// The command runs on the GUI thread and answers the page: a refused request never reaches the
// desktop, and a program that is not running as an application says so instead of crashing.
TEST(NotificationCommand, RunsOnTheGuiThreadAndAnswersEveryCall) {
  auto handlers = make_command_handlers(std::make_shared<commands::AppState>());
  EXPECT_TRUE(handlers->needs_gui_thread(show_notification_command));

  const auto refused = handlers->run(show_notification_command, args("a", "t", "b", "//x"));
  EXPECT_FALSE(refused.ok);
  EXPECT_NE(refused.text.find("`path`"), std::string::npos) << refused.text;

  // These arguments are valid, so the call gets past the reader and fails for want of an
  // application object.
  const auto no_app = handlers->run(show_notification_command, args("a", "t", "b", "/nodes"));
  EXPECT_FALSE(no_app.ok);
  EXPECT_NE(no_app.text.find("no running application"), std::string::npos) << no_app.text;
}

}  // namespace
}  // namespace tarvel::shell
