/*
 * Drives route_command the way a page would, with a command name and a JSON argument text, and
 * checks which kind of reply comes back: a JSON value, NotFound, ArgumentError or HandlerError.
 * Name and arguments are checked before a handler runs, and handlers work on the shared AppState,
 * which holds the pending lists and the session store. The store's directory and clock are
 * replaced by hooks, so results are repeatable and stay inside a temporary directory. Session
 * tests depend on call order, since each write or clear changes what the next call sees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "core/commands/command_router.hpp"

namespace {

namespace fs = std::filesystem;
using namespace tarvel::commands;
using nlohmann::ordered_json;

class CommandRouter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "router-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The path is captured by value, so the hook does not depend on the fixture. The directory is
    // not created here, which lets a test use its absence as evidence.
    state_.session_store.runtime_dir = [dir = root_ / "runtime"] { return dir; };
    // A fixed clock lets updatedAt be compared with an exact number.
    state_.session_store.now_ms = [] { return std::int64_t{1'700'000'000'000}; };
    state_.session_store.lock_budget = std::chrono::milliseconds(200);
  }
  void TearDown() override { fs::remove_all(root_); }

  Reply call(std::string_view name, std::string_view args) {
    return route_command(state_, name, args);
  }
  // Returns the value of a successful reply. Any other reply records a failure without stopping
  // the test, and the marker string returned then will not match the expected value either.
  ordered_json ok(std::string_view name, std::string_view args = "{}") {
    const Reply reply = call(name, args);
    if (const auto* value = std::get_if<ordered_json>(&reply)) {
      return *value;
    }
    ADD_FAILURE() << name << " " << args << " did not succeed";
    return ordered_json("<failed>");
  }
  // Accepts only a HandlerError: an ArgumentError or NotFound counts as a test failure here, which
  // keeps refusals by the router apart from failures in the handler.
  std::string handler_error(std::string_view name, std::string_view args = "{}") {
    const Reply reply = call(name, args);
    if (const auto* error = std::get_if<HandlerError>(&reply)) {
      return error->text;
    }
    ADD_FAILURE() << name << " " << args << " did not fail in its handler";
    return {};
  }

  fs::path root_;
  AppState state_;
};

constexpr const char* kWrite =
    R"({"accessToken":"a1","refreshToken":"r1","expiresAt":100,"scopes":["s"],"updatedBy":"test")";

// kWrite lacks its closing brace so that optional members can be added. The extra text must be
// empty or begin with a comma.
std::string write_args(const std::string& extra) {
  return kWrite + extra + "}";
}

TEST_F(CommandRouter, NamesMatchExactly) {
  // Matching does not fold case, trim spaces or accept a prefix, and a name without a route gives
  // NotFound even when its arguments are valid.
  for (const char* name : {"Read_session_credential", "read_session_credential ", "",
                           "take_pending", "TAKE_PENDING_SSO_RESULTS", "save_cli_config"}) {
    EXPECT_TRUE(std::holds_alternative<NotFound>(call(name, "{}"))) << name;
  }
}

TEST_F(CommandRouter, RefusesBadArgumentsBeforeTheHandlerRuns) {
  // Integers must be written as integers: 1e3 is refused although its value is whole, and
  // 9223372036854775808 is one more than a signed 64-bit number can hold. Optional members are
  // still type-checked when present, and duplicate keys are refused inside the nested guard too.
  const struct {
    const char* command;
    std::string args;
    const char* names;  // what the error must mention besides the command
  } cases[] = {
      {"write_session_credential", R"(["a","r"])", "object"},
      {"write_session_credential", "{", "write_session_credential"},
      {"write_session_credential", R"({"refreshToken":"r"})", "accessToken"},
      {"write_session_credential",
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1.5,"scopes":[],"updatedBy":"u"})",
       "expiresAt"},
      {"write_session_credential",
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1e3,"scopes":[],"updatedBy":"u"})",
       "expiresAt"},
      {"write_session_credential",
       R"({"accessToken":"a","refreshToken":"r","expiresAt":9223372036854775808,"scopes":[],"updatedBy":"u"})",
       "expiresAt"},
      {"write_session_credential", write_args(R"(,"idToken":7)"), "idToken"},
      {"write_session_credential",
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":["x",1],"updatedBy":"u"})",
       "scopes"},
      {"write_session_credential",
       R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":null,"updatedBy":"u"})",
       "scopes"},
      {"write_session_credential", write_args(R"(,"expectedSession":"a1")"), "expectedSession"},
      {"write_session_credential", write_args(R"(,"expectedSession":{"updatedAt":0.5})"),
       "updatedAt"},
      {"write_session_credential",
       write_args(R"(,"expectedSession":{"accessToken":null,"accessToken":"a1"})"), "accessToken"},
  };
  for (const auto& c : cases) {
    const Reply reply = call(c.command, c.args);
    const auto* error = std::get_if<ArgumentError>(&reply);
    // Stops here on another kind of reply, because the pointer is dereferenced below.
    ASSERT_NE(error, nullptr) << c.command << " " << c.args;
    EXPECT_NE(error->text.find(c.command), std::string::npos) << error->text;
    EXPECT_NE(error->text.find(c.names), std::string::npos) << error->text;
  }
  // A handler that had reached the store could have created this directory.
  EXPECT_FALSE(fs::exists(root_ / "runtime"));
}

TEST_F(CommandRouter, TakesDrainThePendingLists) {
  // An empty list is answered with [], not null, so the caller can always iterate over the reply.
  EXPECT_EQ(ok("take_pending_launcher_handoffs"), ordered_json::array());
  state_.sso_results->append("code=1");
  state_.sso_results->append("code=2");
  state_.handoff_tickets->append("t");
  // These commands take no arguments, and unknown members do not cause a refusal.
  EXPECT_EQ(ok("take_pending_sso_results", R"({"pending":"ignored"})"),
            (ordered_json{"code=1", "code=2"}));
  EXPECT_EQ(ok("take_pending_sso_results"), ordered_json::array());
  // Braces around one string build a JSON array of one element, so this compares with ["t"].
  EXPECT_EQ(ok("take_pending_launcher_handoffs"), ordered_json{"t"});
  state_.open_paths->append("/logs?node=n1");
  EXPECT_EQ(ok("take_pending_open_paths"), ordered_json{"/logs?node=n1"});
  EXPECT_EQ(ok("take_pending_open_paths"), ordered_json::array());
}

// The page waits for exactly one reply per call, so a throwing handler still answers.
TEST_F(CommandRouter, AHandlerThatThrowsStillReplies) {
  // The exception leaves the hook in the middle of the command; its what() text has to become the
  // HandlerError text.
  state_.session_store.runtime_dir = []() -> fs::path {
    throw std::runtime_error("home unreadable");
  };
  EXPECT_EQ(handler_error("clear_session_credential"), "home unreadable");
}

TEST_F(CommandRouter, SessionCommandsRoundTrip) {
  // Null here means that nothing has ever been stored. After a clear the same command returns an
  // object with loggedOut set to true, so the two states can be told apart.
  EXPECT_EQ(ok("read_session_credential"), nullptr);
  EXPECT_EQ(ok("write_session_credential", write_args("")), nullptr);

  const ordered_json view = ok("read_session_credential");
  // ordered_json keeps insertion order, so comparing this list checks the order of the keys as
  // well as their names.
  std::vector<std::string> keys;
  for (const auto& [key, value] : view.items()) {
    keys.push_back(key);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"loggedOut", "accessToken", "refreshToken", "idToken",
                                            "expiresAt", "orgId", "userKey", "scopes", "updatedBy",
                                            "updatedAt"}));
  EXPECT_EQ(view["accessToken"], "a1");
  // The write named no userKey, and the view then reports this fallback.
  EXPECT_EQ(view["userKey"], "__legacy__");
  EXPECT_EQ(view["updatedAt"], 1'700'000'000'000);

  EXPECT_EQ(ok("clear_session_credential"), nullptr);
  EXPECT_EQ(ok("read_session_credential")["loggedOut"], true);
}

// After a logout only an unguarded write may bring a session back; an absent guard and a
// null one are both unguarded, an all-null guard object is not.
TEST_F(CommandRouter, AbsentAndNullGuardsAreUnguarded) {
  for (const std::string& args : {write_args(""), write_args(R"(,"expectedSession":null)")}) {
    // Logging out at the start of each round keeps the second write from merely replacing the
    // session of the first.
    ASSERT_EQ(ok("clear_session_credential"), nullptr);
    EXPECT_EQ(ok("write_session_credential", args), nullptr) << args;
    EXPECT_EQ(ok("read_session_credential")["loggedOut"], false) << args;
  }
  // The loop ends with a live session, so another logout is needed before the guarded write can be
  // tested.
  ASSERT_EQ(ok("clear_session_credential"), nullptr);
  EXPECT_EQ(handler_error("write_session_credential", write_args(R"(,"expectedSession":{})")),
            "session changed");
}

}  // namespace
