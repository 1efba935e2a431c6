#include "core/session/session_paths.hpp"

#include <string>

#include "platform/program_environment.hpp"
#include "platform/user_dirs.hpp"

namespace tarvel::session {
namespace {

constexpr const char* kStem = "tarvel-session.";

}  // namespace

std::filesystem::path session_runtime_dir() {
  if (const auto dir = platform::environment_variable("TARVEL_SESSION_RUNTIME_DIR")) {
    return dir->empty() ? std::filesystem::path(".") : platform::path_from_utf8(*dir);
  }
  const auto home = platform::home_directory().value_or(".");
  return home / ".tarvel" / "runtime";
}

SessionPaths::SessionPaths(std::filesystem::path runtime_dir)
    : dir(std::move(runtime_dir)),
      session_file(dir / (std::string(kStem) + "json")),
      lock_file(dir / (std::string(kStem) + "lock")),
      logout_marker(dir / (std::string(kStem) + "logout")),
      audit_log(dir / (std::string(kStem) + "audit.jsonl")) {}

std::filesystem::path SessionPaths::temp_file(std::uint32_t pid) const {
  return dir / (std::string(kStem) + "tmp." + std::to_string(pid));
}

}  // namespace tarvel::session
