#pragma once
// Reading and replacing "tarvel-session.json". The caller of write_session_file holds the
// session lock; readers take none and rely on the file being replaced, never rewritten.

#include <expected>
#include <optional>
#include <string>

#include "core/session/session.hpp"
#include "core/session/session_paths.hpp"

namespace tarvel::session {

// The stored session, or nullopt when the file is missing, unreadable or invalid.
std::optional<Session> read_session_file(const SessionPaths& paths);

// Stores `session` unless the freshness rule says the stored one of the same identity is
// newer, in which case nothing is written and the call still succeeds. The new file is
// written beside the old one (owner-only) and renamed over it.
std::expected<void, std::string> write_session_file(const SessionPaths& paths,
                                                    const Session& session);

// Whether a write of `incoming` over `stored` would be dropped as stale.
bool is_stale_write(const Session& stored, const Session& incoming);

}  // namespace tarvel::session
