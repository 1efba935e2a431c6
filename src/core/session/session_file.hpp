#pragma once
// Reading and replacing "tarvel-session.json". The caller of write_session_file holds the
// session lock; readers take none and rely on the file being replaced, never rewritten.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "core/session/session.hpp"
#include "core/session/session_paths.hpp"
#include "platform/private_directory.hpp"

namespace tarvel::session {

// The largest session file that is read; anything larger is invalid.
inline constexpr std::size_t kMaxSessionFileBytes = std::size_t{1024} * 1024;

// Opens the runtime directory if it can be trusted with the session: it is a real directory
// (not a link), belongs to this user and nobody else may write to it. Anyone else could plant
// a session or swap files there. Everything after that goes through the returned handle.
std::expected<platform::PrivateDirectory, std::string> open_runtime_directory(
    const SessionPaths& paths);

// The stored session, or nullopt when the file is missing, unreadable or invalid, when it is
// a link or not a regular file, and when the directory is not trusted.
std::optional<Session> read_session_file(const SessionPaths& paths);
std::optional<Session> read_session_file(const platform::PrivateDirectory& dir);

// Stores `session` in `dir` unless the freshness rule says the stored one of the same
// identity is newer, in which case nothing is written and the call still succeeds. The new
// file is written beside the old one (owner-only) and renamed over it.
std::expected<void, std::string> write_session_file(const platform::PrivateDirectory& dir,
                                                    const Session& session);

// Removes the temporary files of writers that died before renaming them, and any file under
// this process's own temporary name. Only with the lock held: a live writer's file is never
// touched.
void remove_abandoned_temp_files(const platform::PrivateDirectory& dir);

// Whether a write of `incoming` over `stored` would be dropped as stale.
bool is_stale_write(const Session& stored, const Session& incoming);

}  // namespace tarvel::session
