/*
 * Works out where the session runtime directory is and builds the paths of the files inside it.
 * SessionPaths only joins names and touches no disk.
 */
#include "core/session/session_paths.hpp"

#include <string>

#include "platform/program_environment.hpp"
#include "platform/user_dirs.hpp"

namespace tarvel::session {
std::filesystem::path session_runtime_dir() {
  if (const auto dir = platform::environment_variable("TARVEL_SESSION_RUNTIME_DIR")) {
    return dir->empty() ? std::filesystem::path(".") : platform::path_from_utf8(*dir);
  }
  const auto home = platform::home_directory().value_or(".");
  return home / ".tarvel" / "runtime";
}

std::string temp_file_name(std::uint32_t pid) {
  return "tarvel-session.tmp." + std::to_string(pid);
}

// `dir` is declared first and so initialised first; the other members must build on it, because
// `runtime_dir` has already been moved from.
SessionPaths::SessionPaths(std::filesystem::path runtime_dir)
    : dir(std::move(runtime_dir)),
      session_file(dir / kSessionFileName),
      lock_file(dir / kLockFileName),
      logout_marker(dir / kLogoutMarkerName),
      audit_log(dir / kAuditLogName) {}

std::filesystem::path SessionPaths::temp_file(std::uint32_t pid) const {
  return dir / temp_file_name(pid);
}

}  // namespace tarvel::session
