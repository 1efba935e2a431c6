#pragma once
// How two polled states of the session file differ, as far as the console cares.

#include <optional>
#include <string>

#include "core/session/session.hpp"

namespace tarvel::session {

struct SessionChange {
  // The effective user key of the newer state; nullopt when no session is readable.
  std::optional<std::string> new_key;
  bool identity_changed = false;

  bool operator==(const SessionChange&) const = default;
};

// nullopt when nothing the console uses differs. "version", "updatedAt" and "updatedBy"
// are ignored, and the stored "userKey" counts only through the effective user key.
std::optional<SessionChange> compare_sessions(const std::optional<Session>& previous,
                                              const std::optional<Session>& current);

}  // namespace tarvel::session
