#include "simulator/cluster/cluster_service.hpp"

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>

namespace tarvel::sim {

struct ClusterService::Impl {
  ClusterOptions options;
  EventHub& events;
  std::mutex settings_mutex;
  double event_rate = 0;
  std::atomic<bool> running{false};
  std::thread ticker;

  Impl(ClusterOptions opts, EventHub& hub) : options(std::move(opts)), events(hub) {}
};

ClusterService::ClusterService(ClusterOptions options, EventHub& events)
    : impl_(std::make_unique<Impl>(std::move(options), events)) {}

ClusterService::~ClusterService() { stop(); }

void ClusterService::register_routes(ApiRouter& /*router*/) {}

void ClusterService::start() {
  if (impl_->running.exchange(true)) return;
  impl_->ticker = std::thread([this] {
    while (impl_->running) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  });
}

void ClusterService::stop() {
  if (!impl_->running.exchange(false)) return;
  if (impl_->ticker.joinable()) impl_->ticker.join();
}

nlohmann::json ClusterService::control(const nlohmann::json& /*request*/) {
  const std::lock_guard lock(impl_->settings_mutex);
  return {{"eventRate", impl_->event_rate},
          {"speed", impl_->options.speed},
          {"scenario", impl_->options.scenario}};
}

}  // namespace tarvel::sim
