#include "simulator/http/event_stream_format.hpp"

namespace tarvel::sim {
namespace {

std::string clean_name(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c != '\n' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string stream_preamble() {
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
