#pragma once
// At most N of something open per key at once: connections per client address, event
// streams per account. A slot is held by its Slot object and freed when that goes away;
// the limiter must outlive its slots.

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace tarvel::sim {

class SlotLimiter {
 public:
  explicit SlotLimiter(std::size_t per_key) : per_key_(per_key) {}
  SlotLimiter(const SlotLimiter&) = delete;
  SlotLimiter& operator=(const SlotLimiter&) = delete;

  class Slot {
   public:
    Slot(Slot&& other) noexcept;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&&) = delete;
    ~Slot();

   private:
    friend class SlotLimiter;
    Slot(SlotLimiter* owner, std::string key) : owner_(owner), key_(std::move(key)) {}
    SlotLimiter* owner_;
    std::string key_;
  };

  // A slot for `key`, or nothing when `key` already holds the most allowed.
  std::optional<Slot> try_take(const std::string& key);
  std::size_t held(const std::string& key) const;
  std::size_t per_key() const { return per_key_; }

 private:
  void release(const std::string& key);

  std::size_t per_key_;
  mutable std::mutex mutex_;
  std::map<std::string, std::size_t, std::less<>> held_;
};

}  // namespace tarvel::sim
