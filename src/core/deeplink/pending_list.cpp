#include "core/deeplink/pending_list.hpp"

#include <new>
#include <utility>

namespace tarvel::deeplink {

bool PendingList::append(std::string_view value) noexcept {
  if (value.empty()) {
    return false;
  }
  // push_back either stores the value or leaves the list as it was, so a failed append
  // costs only this value and the list stays usable for every later append and take.
  try {
    std::string copy(value);
    const std::lock_guard lock(mutex_);
    entries_.push_back(std::move(copy));
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

std::vector<std::string> PendingList::take_all() noexcept {
  const std::lock_guard lock(mutex_);
  return std::exchange(entries_, {});
}

}  // namespace tarvel::deeplink
