#pragma once
// The append-only record of explicit logouts, "tarvel-session.audit.jsonl": one compact
// JSON object per line, written while the session lock is held so lines never interleave.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/private_directory.hpp"

namespace tarvel::session {

// One line without its line feed: {"at":…,"event":"explicit_logout","pid":…,"process":…}.
// Bytes of `process` that are not UTF-8 become U+FFFD.
std::string logout_audit_line(std::int64_t at, std::uint32_t pid, std::string_view process);

// The file name of the running program, or "unknown".
std::string current_process_name();

// Appends the record of a logout by this process. Failures are dropped: the log must never
// stand in the way of a logout.
void append_logout_record(const platform::PrivateDirectory& dir, std::int64_t at);

}  // namespace tarvel::session
