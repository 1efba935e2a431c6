#include "logic/command_dispatch.hpp"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace tarvel::shell {
namespace {

namespace fs = std::filesystem;

// The window can close while a command still runs on a worker thread (a session write waits
// up to seconds for the lock); the call must still find the state it works on.
TEST(CommandDispatch, ACallStillRunningWhenTheProgramLetsGoKeepsItsState) {
  std::string pattern = (fs::temp_directory_path() / "dispatch-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path dir = pattern;

  auto state = std::make_shared<commands::AppState>();
  state->session_store.runtime_dir = [dir] { return dir / "runtime"; };
  const std::weak_ptr<commands::AppState> watched = state;
  auto handlers = make_command_handlers(std::move(state));

  BridgeReply reply;
  std::thread worker([call = handlers, &reply] {
    reply = call->run("write_session_credential",
                      R"({"accessToken":"a","refreshToken":"r","expiresAt":1,"scopes":[],)"
                      R"("updatedBy":"t"})");
  });
  handlers.reset();  // the program's own hold ends with its window
  worker.join();
  EXPECT_TRUE(reply.ok) << reply.text;
  EXPECT_TRUE(fs::exists(dir / "runtime" / "tarvel-session.json"));
  EXPECT_TRUE(watched.expired()) << "released once the last call is done";
  fs::remove_all(dir);
}

}  // namespace
}  // namespace tarvel::shell
