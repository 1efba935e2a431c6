// Browser pool state, its utilisation history, destroying an instance.
#include <algorithm>
#include <array>
#include <charconv>
#include <unordered_map>

#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

constexpr std::size_t kMaxClusterPoints = 288;
constexpr std::size_t kMaxNodePoints = 60;
constexpr std::size_t kMinNodePoints = 8;
// Samples of all nodes' sparklines together: a large cluster gets coarser lines rather than
// an answer of tens of megabytes.
constexpr std::size_t kMaxPerNodeTotal = 40'000;
// About what one node's pool takes as text, so that the answer grows in few steps.
constexpr std::size_t kPoolNodeTextBytes = 1'000;

// Writes the samples as JSON text straight away: for thousands of nodes a document tree of
// every sample cost most of the answer's time.
class SampleWriter {
 public:
  // Keeps a reference, so the string must outlive the writer. The caller may append its own text
  // between calls.
  explicit SampleWriter(std::string& out) : out_(out) {}

  // At most `max` evenly spaced samples since `since`, always including the newest.
  void write_thinned(const std::deque<UtilSample>& samples, Millis since, std::size_t max) {
    // Takes the first sample that is recent enough and everything after it, which relies on the
    // deque being ordered from oldest to newest.
    const auto first =
        std::ranges::find_if(samples, [&](const UtilSample& s) { return s.at >= since; });
    const auto n = static_cast<std::size_t>(samples.end() - first);
    // Rounds the division up so that the limit is never exceeded. 1,000 samples with a limit of
    // 288 give a stride of 4.
    const std::size_t stride = n > max ? (n + max - 1) / max : 1;
    out_ += '[';
    // Starting at the remainder makes the last step land on index n - 1. With 1,000 samples and a
    // stride of 4 it visits 3, 7, and so on up to 999, which is 250 samples. The check for zero
    // keeps n - 1 from wrapping around, and an empty range is written as [].
    for (std::size_t i = n == 0 ? 0 : (n - 1) % stride; i < n; i += stride) {
      // A written sample ends in a brace, so an opening bracket at the end means that no comma is
      // due yet.
      if (out_.back() != '[')
        out_ += ',';
      write(*(first + static_cast<std::ptrdiff_t>(i)));
    }
    out_ += ']';
  }

 private:
  void write(const UtilSample& s) {
    // Every node is sampled at the same instants: each time is formatted once.
    auto [at, fresh] = times_.try_emplace(s.at);
    // A fresh entry holds an empty string until it is filled here.
    if (fresh)
      at->second = iso_time(s.at);
    out_ += "{\"at\":\"";
    out_ += at->second;
    out_ += "\",\"active\":";
    number(s.active);
    out_ += ",\"effective\":";
    number(s.effective);
    out_ += ",\"declared\":";
    number(s.declared);
    out_ += '}';
  }

  void number(int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters, so the conversion fits and its
    // error code needs no check.
    char text[16];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    out_.append(text, end);
  }

  std::string& out_;
  std::unordered_map<Millis, std::string> times_;
};

}  // namespace

// The handlers capture the context by reference, so it has to live as long as the router can call
// them.
void register_pool_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/browser-pool", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               JsonText text;
               // Totals cover the nodes that serve work now.
               int active = 0, current = 0, effective = 0, declared = 0, safe = 0;
               std::array<int, kInstanceStatusCount> serving{};
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const auto nodes = model.list_nodes({});
                 // The outer object and the array are opened as raw text, so their closing
                 // brackets are also written by hand after the loop.
                 text.reserve(nodes.size() * kPoolNodeTextBytes).raw(R"({"byNode":[)");
                 for (const Node* node : nodes) {
                   // Nodes in other states add nothing to the totals but are still listed under
                   // byNode.
                   if (node->status == NodeStatus::Online || node->status == NodeStatus::Draining) {
                     active += node->active_tasks();
                     current += static_cast<int>(node->instances.size());
                     effective += node->effective_max;
                     declared += node->declared_max;
                     // Clamped for each node, so an overfull node does not hide room on another.
                     // With 4 active of 3 and 1 active of 3 the sum is 0 + 2 = 2, not 1.
                     safe += std::max(0, node->effective_max - node->active_tasks());
                     const auto counts = instance_counts(*node);
                     for (std::size_t i = 0; i < counts.size(); ++i)
                       serving[i] += counts[i];
                   }
                   write_pool_node(text, *node);
                 }
               });
               const auto count = [&serving](InstanceStatus status) {
                 return serving[static_cast<std::size_t>(status)];
               };
               // Keys in the document writer's (sorted) order.
               text.raw(R"(],"totals":)")
                   .begin_object()
                   .field("active", active)
                   .field("busy", count(InstanceStatus::Busy))
                   .field("crashed", count(InstanceStatus::Crashed))
                   .field("current", current)
                   .field("declared", declared)
                   .field("effective", effective)
                   .field("ready", count(InstanceStatus::Ready))
                   .field("reaping", count(InstanceStatus::Reaping))
                   .field("safe", safe)
                   .field("starting", count(InstanceStatus::Starting))
                   .end_object()
                   .raw("}");
               return std::move(text).response();
             }));

  router.add("GET", "/buyer/cluster/browser-pool/utilization", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest& request, const Principal& principal) {
               int hours = 24;
               if (const std::string text = query_first(request, "hours"); !text.empty()) {
                 const auto result = std::from_chars(text.data(), text.data() + text.size(), hours);
                 // Requiring the whole text to be consumed rejects input such as "12h" or "1.5",
                 // which would otherwise be read as 12 or 1.
                 if (result.ec != std::errc{} || result.ptr != text.data() + text.size() ||
                     hours < 1 || hours > 24) {
                   return error_response(400, "hours 须为 1 到 24 之间的整数");
                 }
               }
               std::string text = "{\"cluster\":";
               // One writer serves the cluster line and all node lines, so they share its cache of
               // formatted times.
               SampleWriter writer(text);
               context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                 const Millis since = model.now() - hours * kHour;
                 writer.write_thinned(model.cluster_utilization(), since, kMaxClusterPoints);
                 const auto nodes = model.list_nodes({});
                 // Shares the total among the nodes within fixed bounds: 500 nodes would get 80
                 // each and are cut to 60, while 1,000 get 40. Above 5,000 nodes the minimum of 8
                 // wins, and the total may then exceed kMaxPerNodeTotal. Counting at least one
                 // node avoids a division by zero.
                 const std::size_t per_node_max =
                     std::clamp(kMaxPerNodeTotal / std::max<std::size_t>(nodes.size(), 1),
                                kMinNodePoints, kMaxNodePoints);
                 // Only a capacity estimate, at about 80 characters a sample; longer text still
                 // fits, at the cost of another allocation.
                 text.reserve(text.size() + nodes.size() * (per_node_max * 80 + 40));
                 text += ",\"perNode\":[";
                 for (const Node* node : nodes) {
                   if (text.back() != '[')
                     text += ',';
                   text += "{\"nodeId\":";
                   // Dumping through the library adds the quotes and escapes the id, which the
                   // hand-written text around it does not do.
                   text += nlohmann::json(node->id).dump();
                   text += ",\"samples\":";
                   writer.write_thinned(node->utilization, since, per_node_max);
                   text += '}';
                 }
                 text += "]}";
               });
               ApiResponse response;
               // The writer still refers to this string, so nothing may be written through it
               // after the move.
               response.raw = std::move(text);
               response.content_type = "application/json; charset=utf-8";
               return response;
             }));

  router.add(
      "POST", "/buyer/cluster/browser-pool/{nodeId}/{port}/destroy", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const std::string& text = request.params.at("port");
        int port = 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), port);
        // An empty port, trailing characters or a number too large for int ends here, before the
        // model is touched.
        if (result.ec != std::errc{} || result.ptr != text.data() + text.size()) {
          return error_response(400, "端口须为整数");
        }
        const std::string node_id = request.params.at("nodeId");
        // The node id is resolved in the model selected by the caller's organisation, and the
        // outcome is carried out of the callback to choose the answer.
        const auto outcome = context.clusters.with(principal.org_id, [&](ClusterModel& model) {
          return model.destroy_instance(node_id, port);
        });
        if (!outcome)
          return refusal_response(outcome.error());
        return json_response({{"nodeId", node_id}, {"port", port}, {"destroyed", true}});
      }));
}

}  // namespace tarvel::sim::cluster
