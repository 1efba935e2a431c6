#pragma once
// Shared helpers for tests that drive a ClusterModel through simulated time.

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster::testing {

constexpr Millis kStart = 1'800'000'000'000;  // a fixed simulated start time

// Advances in `step` increments until `done` holds or `limit` has passed; returns whether it held.
inline bool run_until(ClusterModel& model, const std::function<bool()>& done, Millis limit,
                      Millis step = 250) {
  const Millis end = model.now() + limit;
  while (model.now() < end) {
    if (done())
      return true;
    model.advance(model.now() + step);
  }
  return done();
}

// Advances to `until` in `step` increments and returns every event of the way.
inline std::vector<ModelEvent> advance_collecting(ClusterModel& model, Millis until,
                                                  Millis step = kSecond) {
  std::vector<ModelEvent> events;
  while (model.now() < until) {
    auto happened = model.advance(std::min(until, model.now() + step));
    events.insert(events.end(), std::make_move_iterator(happened.begin()),
                  std::make_move_iterator(happened.end()));
  }
  return events;
}

inline const ModelEvent* find_event(const std::vector<ModelEvent>& events,
                                    const std::string& type) {
  for (const auto& event : events) {
    if (event.type == type)
      return &event;
  }
  return nullptr;
}

inline const Task* first_with(const ClusterModel& model, TaskStatus status) {
  const auto tasks = model.list_tasks({{status}, 1, {}, {}});
  return tasks.empty() ? nullptr : model.find_task(tasks.front().id);
}

}  // namespace tarvel::sim::cluster::testing
