/*
 * Checks the queue that holds launch values until the console asks for them, first alone and then
 * with two producers and one consumer running at once. Appending and taking may overlap, and each
 * take removes everything present in one step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "core/deeplink/deeplink_intake.hpp"
#include "core/deeplink/pending_list.hpp"

namespace {

using tarvel::deeplink::PendingSsoResults;
using Strings = std::vector<std::string>;

// append reports whether the value was kept; an empty one is refused and leaves the list
// unchanged.
TEST(PendingList, TakeDrainsOldestFirstAndSkipsEmptyValues) {
  PendingSsoResults list;
  EXPECT_TRUE(list.take_all().empty());
  EXPECT_TRUE(list.append("a"));
  EXPECT_FALSE(list.append(""));
  EXPECT_TRUE(list.append("b"));
  EXPECT_TRUE(list.append("a"));  // duplicates are kept
  EXPECT_EQ(list.take_all(), (Strings{"a", "b", "a"}));
  EXPECT_TRUE(list.take_all().empty());
}

// Deep links are recorded on the event-loop thread while the console takes from the
// command dispatch: every entry must come out exactly once and in arrival order.
TEST(PendingList, ConcurrentRecordsAndTakesLoseAndDuplicateNothing) {
  auto list = std::make_shared<PendingSsoResults>();
  // Hooks that do nothing leave the list as the only thing the threads compete for.
  const tarvel::deeplink::ShellHooks hooks{[](std::string_view, const nlohmann::json&) {}, [] {}};
  constexpr int kPerProducer = 2000;
  std::atomic<int> producers_left = 2;
  auto produce = [&](const std::string& prefix) {
    for (int i = 0; i < kPerProducer; ++i) {
      tarvel::deeplink::record_sso_result(hooks, *list, prefix + std::to_string(i), true);
    }
    // Lowered only after this producer's last append, so at zero every value is already in the
    // list.
    --producers_left;
  };
  Strings taken;
  std::thread consumer([&] {
    while (producers_left > 0) {
      auto batch = list->take_all();
      taken.insert(taken.end(), batch.begin(), batch.end());
    }
  });
  std::thread a(produce, "a");
  std::thread b(produce, "b");
  a.join();
  b.join();
  consumer.join();
  // The consumer may see zero without taking again, so leftovers are collected here. The join also
  // makes it safe to touch taken without a lock.
  auto rest = list->take_all();
  taken.insert(taken.end(), rest.begin(), rest.end());

  ASSERT_EQ(taken.size(), 2U * kPerProducer);
  // The threads may interleave freely, so order is checked per producer: a0, b0, a1 is filtered to
  // a0, a1.
  for (const std::string prefix : {"a", "b"}) {
    Strings mine;
    std::copy_if(taken.begin(), taken.end(), std::back_inserter(mine),
                 [&](const std::string& s) { return s.starts_with(prefix); });
    ASSERT_EQ(mine.size(), static_cast<std::size_t>(kPerProducer));
    for (int i = 0; i < kPerProducer; ++i) {
      EXPECT_EQ(mine[static_cast<std::size_t>(i)], prefix + std::to_string(i));
    }
  }
}

}  // namespace
