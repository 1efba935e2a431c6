/*
 * Counts open slots per key under one mutex: try_take() adds one and returns a Slot, whose
 * destructor gives it back through release().
 */
#include "simulator/http/slot_limiter.hpp"

#include <utility>

namespace tarvel::sim {

// The moved-from slot loses its owner, so each take is released exactly once.
SlotLimiter::Slot::Slot(Slot&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), key_(std::move(other.key_)) {}

SlotLimiter::Slot::~Slot() {
  if (owner_ != nullptr) {
    owner_->release(key_);
  }
}

std::optional<SlotLimiter::Slot> SlotLimiter::try_take(const std::string& key) {
  std::lock_guard lock(mutex_);
  std::size_t& count = held_[key];
  if (count >= per_key_) {
    // Only with a limit of 0: drops the entry that held_[key] just created.
    if (count == 0) {
      held_.erase(key);
    }
    return std::nullopt;
  }
  ++count;
  return Slot(this, key);
}

std::size_t SlotLimiter::held(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = held_.find(key);
  return it == held_.end() ? 0 : it->second;
}

void SlotLimiter::release(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = held_.find(key);
  if (it != held_.end() && --it->second == 0) {
    held_.erase(it);
  }
}

}  // namespace tarvel::sim
