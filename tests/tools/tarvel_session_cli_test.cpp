// tarvel-session as another tool would use it: a separate process on the same store.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>

#include "core/json/strict_json.hpp"
#include "core/session/session_paths.hpp"
#include "core/session/session_test_support.hpp"
#include "platform/program_environment.hpp"
#include "support/subprocess.hpp"

namespace tarvel {
namespace {

namespace fs = std::filesystem;
using session::SessionPaths;
using session::testing::LockHolder;
using session::testing::TempDir;
using testing::Finished;
using testing::run;
using testing::Subprocess;

// The program under test, built beside this one.
const std::string kTool = platform::path_to_utf8(testing::sibling_program("tarvel-session"));

// It carries no userKey; the tests expect the store to report ":o1" for this orgId.
constexpr const char* kSignIn =
    R"({"accessToken":"acc","refreshToken":"ref","idToken":null,"expiresAt":1700000000000,)"
    R"("orgId":"o1","scopes":["buyer:cluster:read"],"updatedBy":"cli-test"})";

class SessionCliTest : public ::testing::Test {
 protected:
  // Each call is a separate process run to its end, so state passes between calls only through the
  // store. The directory option goes first, ahead of the command in args.
  Finished tool(const std::vector<std::string>& args, const std::string& input = {}) {
    std::vector<std::string> argv{kTool, "--runtime-dir", dir().string()};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv, input);
  }
  // Only a path: the fixture does not create the folder, so a test's first call may find no store
  // at all.
  fs::path dir() const { return tmp_.path() / "rt"; }

  // GoogleTest builds a new fixture for each test, so no test sees a session left by another.
  TempDir tmp_;
};

TEST_F(SessionCliTest, SignsInReadsAndLogsOut) {
  // A store that was never written reads as a bare null, unlike the logged-out record expected
  // after clear.
  EXPECT_EQ(tool({"read"}).out, "null\n");

  const auto written = tool({"write"}, kSignIn);
  EXPECT_EQ(written.status, 0) << written.err;
  const auto read = tool({"read"});
  EXPECT_EQ(read.status, 0);
  const auto view = json::parse_strict(read.out);
  ASSERT_TRUE(view.has_value()) << read.out;
  EXPECT_EQ((*view)["accessToken"], "acc");
  EXPECT_EQ((*view)["userKey"], ":o1");
  EXPECT_EQ((*view)["loggedOut"], false);
  // Compared as raw text because lookups by key in the parsed view would not show the order. A
  // match at position 0 makes this a prefix test.
  EXPECT_EQ(read.out.rfind("{\"loggedOut\":false,\"accessToken\"", 0), 0U)
      << "keys keep their order";

  EXPECT_EQ(tool({"clear"}).status, 0);
  const auto after = json::parse_strict(tool({"read"}).out);
  ASSERT_TRUE(after.has_value());
  EXPECT_EQ((*after)["loggedOut"], true);
  EXPECT_EQ((*after)["updatedBy"], "logout");
}

TEST_F(SessionCliTest, ExitStatusTellsRefusalFromBadInput) {
  // Gives the stale guard a session to disagree with, and the last read a token that a wrongly
  // accepted write would replace.
  ASSERT_EQ(tool({"write"}, kSignIn).status, 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;  // exact when the store refused, a fragment otherwise
  };
  // The stale guard repeats the stored tokens and user key, so only its updatedAt of 1 can cause
  // the refusal. That is status 1; input or arguments that cannot be used give 2.
  const Case cases[] = {
      {"stale guard",
       {"write"},
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[],"updatedBy":"x",)"
       R"("expectedSession":{"accessToken":"acc","refreshToken":"ref","userKey":":o1","updatedAt":1}})",
       1,
       "session changed\n"},
      {"not JSON", {"write"}, "{", 2, "not valid JSON"},
      {"repeated key in the guard",
       {"write"},
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[],"updatedBy":"x",)"
       R"("expectedSession":{"userKey":null,"userKey":null}})",
       2,
       "duplicate key"},
      {"fractional expiry",
       {"write"},
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1.5,"scopes":[],"updatedBy":"x"})",
       2,
       "expiresAt"},
      {"missing updatedBy",
       {"write"},
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[]})",
       2,
       "updatedBy"},
      {"unknown command", {"status"}, "", 2, "unknown command"},
      {"no command", {}, "", 2, "no command"},
      {"bad interval", {"--interval", "soon", "watch"}, "", 2, "--interval"},
  };
  for (const auto& c : cases) {
    // The rows share the same expectations, so the name is what tells which one failed.
    SCOPED_TRACE(c.name);
    const auto result = tool(c.args, c.input);
    EXPECT_EQ(result.status, c.status);
    if (c.status == 1) {
      EXPECT_EQ(result.err, c.err);
    } else {
      EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
    }
  }
  const auto view = json::parse_strict(tool({"read"}).out);
  EXPECT_EQ((*view)["accessToken"], "acc") << "nothing refused changed the store";

  // Runs without a runtime directory, and the text must come on standard output, not standard
  // error.
  const auto help = run({kTool, "--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: tarvel-session"), std::string::npos);
}

TEST_F(SessionCliTest, RuntimeDirOptionWinsOverTheEnvironment) {
  const auto env_dir = tmp_.path() / "from-env";
  const auto written = run({kTool, "--runtime-dir", dir().string(), "write"}, kSignIn,
                           {"TARVEL_SESSION_RUNTIME_DIR=" + env_dir.string()});
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(fs::exists(SessionPaths(dir()).session_file));
  // The losing directory must not even be created.
  EXPECT_FALSE(fs::exists(env_dir));

  // Shows that the variable works when the option is absent; without this, the checks above would
  // also pass if the tool ignored the environment.
  const auto via_env = run({kTool, "read"}, "", {"TARVEL_SESSION_RUNTIME_DIR=" + dir().string()});
  EXPECT_NE(via_env.out.find("\"acc\""), std::string::npos) << via_env.out;
}

TEST_F(SessionCliTest, GivesUpAfterAboutFiveSecondsWhileAnotherProcessHoldsTheLock) {
  // No tool has run yet in this test, so the folder for the lock file has to be made here.
  fs::create_directories(dir());
  LockHolder holder(SessionPaths(dir()).lock_file);
  // Without a lock really held, the write would go through at once and the timings below would
  // mean nothing.
  ASSERT_TRUE(holder.holds());

  const auto start = std::chrono::steady_clock::now();
  const auto result = tool({"write"}, kSignIn);
  const auto waited = std::chrono::steady_clock::now() - start;

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "session lock busy\n");
  // The lower bound allows 100 ms under five seconds; the upper one leaves four seconds for
  // starting the process and for a slow machine.
  EXPECT_GE(waited, std::chrono::milliseconds(4900));
  EXPECT_LT(waited, std::chrono::milliseconds(9000));
  EXPECT_FALSE(fs::exists(SessionPaths(dir()).session_file));
}

TEST_F(SessionCliTest, WatchPrintsOneLinePerEvent) {
  // The test never waits for the watcher to finish; the destructor ends it, also when an assertion
  // leaves the test early.
  Subprocess watcher({kTool, "--runtime-dir", dir().string(), "--interval", "50", "watch"});
  // The ready line has to arrive before the first write, or the change could come before the
  // watcher is looking and be missed.
  const auto ready = watcher.read_err_line(std::chrono::seconds(10));
  ASSERT_TRUE(ready.has_value());
  EXPECT_EQ(ready->rfind("watching ", 0), 0U) << *ready;

  ASSERT_EQ(tool({"write"}, kSignIn).status, 0);
  // A timeout gives nullopt, which is unequal to any text, so a missing event fails the check
  // instead of crashing.
  EXPECT_EQ(watcher.read_out_line(std::chrono::seconds(10)), "tarvel-session-changed null");
  EXPECT_EQ(watcher.read_out_line(std::chrono::seconds(10)), "tarvel-identity-changed \":o1\"");

  // Cleared only after both lines of the write were read, so the two changes cannot fall into one
  // polling interval and show up as one.
  ASSERT_EQ(tool({"clear"}).status, 0);
  EXPECT_EQ(watcher.read_out_line(std::chrono::seconds(10)), "tarvel-session-changed null");
  EXPECT_EQ(watcher.read_out_line(std::chrono::seconds(10)), "tarvel-identity-changed null");
}

// The page cannot write the command-line tool's configuration; this is the local way to.
TEST_F(SessionCliTest, WritesTheCliConfigKeepingTheBrowserPath) {
  const auto home = tmp_.path() / "home";
  const auto file = home / ".tarvel" / "config.json";
  fs::create_directories(file.parent_path());
  { std::ofstream(file) << R"({"apiBase":"old","token":"old","browserPath":"/opt/b"})"; }
  // Points the child at a home inside the temporary folder, so the real user's configuration stays
  // untouched.
  const std::vector<std::string> env{"HOME=" + home.string()};

  const auto saved =
      run({kTool, "cli-config"}, R"({"apiBase":"https://h/api","token":"tok"})", env);
  ASSERT_EQ(saved.status, 0) << saved.err;
  std::ifstream in(file);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The input names only apiBase and token, so browserPath must come from the old file. The exact
  // text also fixes the two-space indent and the absence of a final line feed.
  EXPECT_EQ(text,
            "{\n  \"apiBase\": \"https://h/api\",\n  \"token\": \"tok\",\n  \"browserPath\": "
            "\"/opt/b\"\n}");

  // A token of the wrong type is bad input, and the message must name the field.
  const auto refused = run({kTool, "cli-config"}, R"({"apiBase":"a","token":5})", env);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("token"), std::string::npos) << refused.err;
}

// Arguments and environment values outside the system's code page reach the store whole.
TEST_F(SessionCliTest, TakesANonAsciiRuntimeDirFromTheOptionAndTheEnvironment) {
  const auto named = tmp_.path() / platform::path_from_utf8("运行目录-Ünï");
  const std::string utf8 = platform::path_to_utf8(named);
  const auto written = run({kTool, "--runtime-dir", utf8, "write"}, kSignIn);
  ASSERT_EQ(written.status, 0) << written.err;
  EXPECT_TRUE(fs::exists(SessionPaths(named).session_file));

  // Names the same folder through the environment; "acc" can be found only if both routes resolve
  // to the path written above.
  const std::vector<std::string> env{"TARVEL_SESSION_RUNTIME_DIR=" + utf8};
  const auto via_env = run({kTool, "read"}, "", env);
  EXPECT_NE(via_env.out.find("\"acc\""), std::string::npos) << via_env.out << via_env.err;

  Subprocess watcher({kTool, "--interval", "50", "watch"}, env);
  // The whole line is compared, so the name must survive the way in through the environment and
  // the way out through standard error.
  EXPECT_EQ(watcher.read_err_line(std::chrono::seconds(10)), "watching " + utf8);
}

}  // namespace
}  // namespace tarvel
