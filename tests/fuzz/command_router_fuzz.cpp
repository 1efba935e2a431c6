// The command router's argument reading: the first byte picks one of the commands,
// the rest is the raw argument text. Every call gets exactly one reply and never throws;
// the session files live in a private directory of this process.

#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/commands/command_router.hpp"
#include "fuzz_support.hpp"

namespace {

constexpr std::array<std::string_view, 5> kNames{
    "read_session_credential", "write_session_credential", "clear_session_credential",
    "take_pending_sso_results", "take_pending_launcher_handoffs"};

// A private directory for the files the commands write, removed when the run ends.
struct Sandbox {
  std::filesystem::path dir = std::filesystem::temp_directory_path() /
                              ("tarvel-command-fuzz-" + std::to_string(::getpid()));
  tarvel::commands::AppState app;

  Sandbox() {
    std::filesystem::create_directories(dir);
    app.session_store.runtime_dir = [d = dir / "runtime"] { return d; };
    app.session_store.now_ms = [] { return std::int64_t{1'700'000'000'000}; };
  }
  ~Sandbox() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;
};

tarvel::commands::AppState& state() {
  static Sandbox sandbox;
  return sandbox.app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) {
    return 0;
  }
  const std::string_view name = kNames[data[0] % kNames.size()];
  const auto reply =
      tarvel::commands::route_command(state(), name, tarvel::fuzz::as_text(data + 1, size - 1));
  tarvel::fuzz::require(!std::holds_alternative<tarvel::commands::NotFound>(reply),
                        "a known command is found");
  return 0;
}
