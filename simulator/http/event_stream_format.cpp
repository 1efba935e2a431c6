/*
 * Builds the text of a server-sent event stream: an opening, one frame per event, and a heartbeat.
 * Lines within a frame end in one line feed, and a blank line makes the client deliver it.
 */
#include "simulator/http/event_stream_format.hpp"

#include <algorithm>
#include <array>

namespace tarvel::sim {
namespace {

std::string clean_name(std::string_view name) {
  std::string out;
  // A line break in the name would end the event field early: "a\ndata: x" becomes "adata: x",
  // which stays one field.
  for (char c : name) {
    if (c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

constexpr std::array<std::string_view, 7> kStreamEvents = {
    "task.dispatched",  "task.completed",       "task.failed",    "batch.progressed",
    "chain.progressed", "node.score-refreshed", "autoscaler.tick"};

}  // namespace

bool is_stream_event(std::string_view type) {
  return std::ranges::find(kStreamEvents, type) != kStreamEvents.end();
}

std::string stream_preamble() {
  // A line starting with a colon is a comment that clients ignore; retry is in milliseconds, so
  // they wait three seconds before reconnecting.
  return ": tarvel-core-sim event stream\nretry: 3000\n\n";
}

std::string event_frame(const ClusterEvent& event) {
  // dump() escapes line breaks inside strings, so the data is always one line.
  return "event: " + clean_name(event.type) + "\ndata: " + event.data.dump() + "\n\n";
}

std::string heartbeat_frame() {
  return "event: autoscaler.tick\ndata: {\"keepalive\":true}\n\n";
}

}  // namespace tarvel::sim
