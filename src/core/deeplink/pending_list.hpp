#pragma once
// The shell's queues of what arrived from outside before (or while) the console looked.
// Deep-link handling appends on the event-loop thread; the take commands drain them from
// the command dispatch. Each operation holds the list's mutex for one append or one take.

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::deeplink {

class PendingList {
 public:
  // Queues a copy of `value` at the end. Empty values are never queued. Returns false when
  // the value was not stored (empty, or no memory for it); the list is then unchanged.
  bool append(std::string_view value) noexcept;

  // Moves every entry out, oldest first, and leaves the list empty.
  std::vector<std::string> take_all() noexcept;

 private:
  std::mutex mutex_;
  std::vector<std::string> entries_;
};

// Query texts of SSO result links.
class PendingSsoResults final : public PendingList {};

// 40-hex-digit launcher tickets.
class PendingHandoffTickets final : public PendingList {};

// Console paths of open links, kept until a signed-in console takes them.
class PendingOpenPaths final : public PendingList {};

}  // namespace tarvel::deeplink
