#pragma once
// The session runtime directory and the names of the files the store keeps in it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarvel::session {

// "TARVEL_SESSION_RUNTIME_DIR" when defined (empty means the current directory), else
// the home folder's ".tarvel/runtime", else ".tarvel/runtime" below the current directory.
// Resolved on every call; nothing is cached.
std::filesystem::path session_runtime_dir();

// The store's files, by their names inside the runtime directory.
inline constexpr std::string_view kSessionFileName = "tarvel-session.json";
inline constexpr std::string_view kLockFileName = "tarvel-session.lock";
inline constexpr std::string_view kLogoutMarkerName = "tarvel-session.logout";
inline constexpr std::string_view kAuditLogName = "tarvel-session.audit.jsonl";
// tarvel-session.tmp.<pid>: where a writer prepares the new session file.
std::string temp_file_name(std::uint32_t pid);

struct SessionPaths {
  explicit SessionPaths(std::filesystem::path runtime_dir);

  std::filesystem::path dir;
  std::filesystem::path session_file;   // tarvel-session.json
  std::filesystem::path lock_file;      // tarvel-session.lock
  std::filesystem::path logout_marker;  // tarvel-session.logout
  std::filesystem::path audit_log;      // tarvel-session.audit.jsonl

  // tarvel-session.tmp.<pid>: where a writer prepares the new session file.
  std::filesystem::path temp_file(std::uint32_t pid) const;
};

}  // namespace tarvel::session
