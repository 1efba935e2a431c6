/*
 * Keeps the current fault settings and decides for each request which faults it gets. A JSON patch
 * goes through update to merged, which checks it field by field on a copy, and the result replaces
 * the settings only if the whole patch is valid. The settings and the random generator share one
 * mutex, since requests and changes may come from different threads.
 */
#include "simulator/faults/fault_injector.hpp"

namespace tarvel::sim {
namespace {

// Both ends are allowed. The type is tested first because get throws on a value that isn't a
// number.
std::expected<double, std::string> rate_field(const nlohmann::json& value, const char* name) {
  if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 1.0) {
    return std::unexpected(std::string(name) + " must be a number from 0 to 1");
  }
  return value.get<double>();
}

std::expected<int, std::string> int_field(const nlohmann::json& value, const char* name, int min,
                                          int max) {
  // Compares as 64-bit, so 4294967297 is refused instead of being narrowed to 1. A number written
  // as 5.0 is a float in JSON and is refused too.
  if (!value.is_number_integer() || value.get<std::int64_t>() < min ||
      value.get<std::int64_t>() > max) {
    return std::unexpected(std::string(name) + " must be an integer from " + std::to_string(min) +
                           " to " + std::to_string(max));
  }
  return value.get<int>();
}

}  // namespace

// The keys must stay the same as those merged accepts, so that a client can send back what it
// read.
nlohmann::json FaultSettings::to_json() const {
  return {{"latencyMs", latency_ms},
          {"errorRate", error_rate},
          {"errorStatus", error_status},
          {"malformedRate", malformed_rate},
          {"streamDropAfterMs", stream_drop_after_ms},
          {"refreshUnauthorized", refresh_unauthorized},
          {"pathPrefix", path_prefix}};
}

std::expected<FaultSettings, std::string> FaultSettings::merged(const nlohmann::json& patch) const {
  if (!patch.is_object()) {
    return std::unexpected("fault settings must be a JSON object");
  }
  FaultSettings next = *this;
  // Stores a parsed value in its field, or hands back the error text and leaves the field alone.
  auto apply = [](auto parsed, auto& field) -> std::optional<std::string> {
    if (!parsed) {
      return parsed.error();
    }
    field = *parsed;
    return std::nullopt;
  };
  for (const auto& [key, value] : patch.items()) {
    std::optional<std::string> problem;
    if (key == "latencyMs") {
      problem = apply(int_field(value, "latencyMs", 0, 60000), next.latency_ms);
    } else if (key == "errorRate") {
      problem = apply(rate_field(value, "errorRate"), next.error_rate);
    } else if (key == "errorStatus") {
      problem = apply(int_field(value, "errorStatus", 400, 599), next.error_status);
    } else if (key == "malformedRate") {
      problem = apply(rate_field(value, "malformedRate"), next.malformed_rate);
    } else if (key == "streamDropAfterMs") {
      problem = apply(int_field(value, "streamDropAfterMs", 0, 3600000), next.stream_drop_after_ms);
    } else if (key == "refreshUnauthorized") {
      if (!value.is_boolean()) {
        return std::unexpected("refreshUnauthorized must be true or false");
      }
      next.refresh_unauthorized = value.get<bool>();
    } else if (key == "pathPrefix") {
      if (!value.is_string()) {
        return std::unexpected("pathPrefix must be a string");
      }
      next.path_prefix = value.get<std::string>();
    } else {
      // A misspelt name fails the whole patch instead of being silently ignored.
      return std::unexpected("unknown fault setting: " + key);
    }
    if (problem) {
      return std::unexpected(*problem);
    }
  }
  return next;
}

FaultInjector::FaultInjector(FaultSettings initial, std::uint64_t seed)
    : settings_(std::move(initial)), random_(seed) {}

FaultSettings FaultInjector::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

// The lock covers reading, merging and storing, so two patches at once can't overwrite each
// other's fields.
std::expected<FaultSettings, std::string> FaultInjector::update(const nlohmann::json& patch) {
  std::lock_guard lock(mutex_);
  auto next = settings_.merged(patch);
  if (next) {
    settings_ = *next;
  }
  return next;
}

// Goes back to the defaults of FaultSettings, not to the settings given at construction. The
// random sequence carries on where it was.
void FaultInjector::reset() {
  std::lock_guard lock(mutex_);
  settings_ = FaultSettings{};
}

RequestFaults FaultInjector::decide(std::string_view api_path) {
  std::lock_guard lock(mutex_);
  RequestFaults faults;
  // A plain text comparison: "/buyer" also covers "/buyers".
  if (!api_path.starts_with(settings_.path_prefix)) {
    return faults;
  }
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  faults.latency_ms = settings_.latency_ms;
  // The draw lies in [0, 1), so a rate of 1 always hits and 0.25 hits about one request in four. A
  // rate of 0 takes no draw. The error and the malformed body are drawn separately, so one request
  // can get both.
  if (settings_.error_rate > 0.0 && unit(random_) < settings_.error_rate) {
    faults.error_status = settings_.error_status;
  }
  faults.malformed = settings_.malformed_rate > 0.0 && unit(random_) < settings_.malformed_rate;
  return faults;
}

// Doesn't look at path_prefix; the same goes for stream_drop_after_ms.
bool FaultInjector::refresh_unauthorized() const {
  std::lock_guard lock(mutex_);
  return settings_.refresh_unauthorized;
}

int FaultInjector::stream_drop_after_ms() const {
  std::lock_guard lock(mutex_);
  return settings_.stream_drop_after_ms;
}

std::string malform_json(std::string_view text) {
  // Half an object or array never parses; an empty body would count as "no content".
  std::string cut(text.substr(0, text.size() / 2));
  // {"a":1} has 7 characters and is cut to its first 3, while a one-character text is cut to
  // nothing and becomes "{".
  return cut.empty() ? std::string("{") : cut;
}

}  // namespace tarvel::sim
