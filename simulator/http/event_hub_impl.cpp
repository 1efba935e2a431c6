/*
 * Delivers events synchronously, on the publishing thread, to the listeners in a copy-on-write
 * list. The hub's mutex guards just the pointer to that list, and each entry's own mutex guards
 * its active flag and the call to its listener. Subscribing and removing swap in a new list, so a
 * publish under way keeps iterating over the old one.
 */
#include "simulator/http/event_hub_impl.hpp"

#include <algorithm>

namespace tarvel::sim {

class InProcessEventHub::EntrySubscription final : public EventHub::Subscription {
 public:
  EntrySubscription(InProcessEventHub& hub, std::shared_ptr<Entry> entry)
      : hub_(hub), entry_(std::move(entry)) {}
  // Taking the entry's mutex waits for a call in progress, and clearing the flag stops publishers
  // whose snapshot still holds the entry. The mutex isn't recursive, so a listener must not
  // destroy its own subscription from inside its call.
  ~EntrySubscription() override {
    {
      std::lock_guard lock(entry_->mutex);
      entry_->active = false;
    }
    // Runs after the entry's lock is released, so the two mutexes aren't nested here. entry_ still
    // owns the object, which keeps the address valid for the comparison.
    hub_.remove(entry_.get());
  }
  EntrySubscription(const EntrySubscription&) = delete;
  EntrySubscription& operator=(const EntrySubscription&) = delete;

 private:
  // A plain reference: the hub must outlive its subscriptions.
  InProcessEventHub& hub_;
  std::shared_ptr<Entry> entry_;
};

void InProcessEventHub::publish(ClusterEvent event) {
  std::shared_ptr<const std::vector<std::shared_ptr<Entry>>> snapshot;
  {
    std::lock_guard lock(mutex_);
    snapshot = entries_;
  }
  // A listener subscribed after the snapshot was taken misses this event.
  for (const auto& entry : *snapshot) {
    std::lock_guard lock(entry->mutex);
    if (entry->active) {
      entry->listener(event);
    }
  }
}

std::unique_ptr<EventHub::Subscription> InProcessEventHub::subscribe(Listener listener) {
  auto entry = std::make_shared<Entry>();
  entry->listener = std::move(listener);
  {
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<std::vector<std::shared_ptr<Entry>>>(*entries_);
    next->push_back(entry);
    entries_ = std::move(next);
  }
  return std::make_unique<EntrySubscription>(*this, std::move(entry));
}

void InProcessEventHub::remove(const Entry* entry) {
  std::lock_guard lock(mutex_);
  auto next = std::make_shared<std::vector<std::shared_ptr<Entry>>>(*entries_);
  std::erase_if(*next, [entry](const auto& e) { return e.get() == entry; });
  entries_ = std::move(next);
}

std::size_t InProcessEventHub::listener_count() const {
  std::lock_guard lock(mutex_);
  return entries_->size();
}

}  // namespace tarvel::sim
