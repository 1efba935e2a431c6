#pragma once
// Server-sent events as the console's event-source client reads them.

#include <string>
#include <string_view>

#include "simulator/http/api.hpp"

namespace tarvel::sim {

// Whether the event is one of the seven the console's stream client listens to; the
// others (VM, node and budget happenings) feed only in-process listeners such as notifications.
bool is_stream_event(std::string_view type);

// The first bytes of every stream: a comment, so the client sees the stream open at
// once, and the reconnect delay.
std::string stream_preamble();

// "event: <type>\ndata: <compact JSON>\n\n".
std::string event_frame(const ClusterEvent& event);

// A named event whose data is {"keepalive":true}: the console drops it, proxies and
// the client's connection stay alive.
std::string heartbeat_frame();

}  // namespace tarvel::sim
