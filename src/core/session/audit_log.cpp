#include "core/session/audit_log.hpp"

#include <nlohmann/json.hpp>

#include "core/session/session_paths.hpp"
#include "platform/process_info.hpp"

namespace tarvel::session {

std::string logout_audit_line(std::int64_t at, std::uint32_t pid, std::string_view process) {
  // nlohmann::json keeps object keys sorted, which is the order the log promises.
  const nlohmann::json record = {
      {"at", at}, {"event", "explicit_logout"}, {"pid", pid}, {"process", process}};
  return record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string current_process_name() {
  const auto exe = platform::executable_path();
  if (!exe || !exe->has_filename()) {
    return "unknown";
  }
  return exe->filename().string();
}

void append_logout_record(const platform::PrivateDirectory& dir, std::int64_t at) {
  // Never through a link planted under the log's name. A failure only loses the line; the
  // logout stands.
  const auto line = logout_audit_line(at, platform::process_id(), current_process_name()) + '\n';
  [[maybe_unused]] const auto appended = dir.append_file(kAuditLogName, line);
}

}  // namespace tarvel::session
