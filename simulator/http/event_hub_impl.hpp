#pragma once
// The in-process EventHub: every published event goes to every current listener.

#include <memory>
#include <mutex>
#include <vector>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

class InProcessEventHub final : public EventHub {
 public:
  void publish(ClusterEvent event) override;
  [[nodiscard]] std::unique_ptr<Subscription> subscribe(Listener listener) override;

  std::size_t listener_count() const;

 private:
  // One listener; its mutex makes sure no call is running or starts once it is cancelled,
  // so an owner may free what the listener uses right after unsubscribing.
  struct Entry {
    std::mutex mutex;
    bool active = true;
    Listener listener;
  };
  class EntrySubscription;

  void remove(const Entry* entry);

  mutable std::mutex mutex_;
  // Replaced, never changed in place: publish works on a snapshot without holding mutex_.
  std::shared_ptr<const std::vector<std::shared_ptr<Entry>>> entries_ =
      std::make_shared<const std::vector<std::shared_ptr<Entry>>>();
};

}  // namespace tarvel::sim
