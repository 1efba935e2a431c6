// Cluster summary, autoscaling configuration, 30-day billing.
#include <algorithm>
#include <cstdio>

#include "simulator/cluster/cluster_routes.hpp"
#include "simulator/cluster/record_json.hpp"

namespace tarvel::sim::cluster {
namespace {

// Today's totals are summed from the same hourly buckets as the trend, which works because the day
// starts at most 23 hours before the current hour. At 14:20 the trend runs from 15:00 yesterday to
// 14:00 today, 24 points, and the totals take the last 15 of them, from 00:00 on.
nlohmann::json summary_json(const ClusterModel& model) {
  int online = 0;
  for (const auto& [id, node] : model.nodes())
    online += node.status == NodeStatus::Online ? 1 : 0;
  const Millis now = model.now();
  const Millis this_hour = floor_to(now, kHour);
  const Millis today = floor_to(now, kDay);
  int completed = 0, failed = 0, fallback = 0;
  nlohmann::json trend = nlohmann::json::array();
  for (Millis hour = this_hour - 23 * kHour; hour <= this_hour; hour += kHour) {
    // An hour without finished tasks has no bucket; a zero one stands in, so the trend keeps its
    // 24 points without gaps.
    const auto found = model.hourly().find(hour);
    const TrendBucket bucket = found == model.hourly().end() ? TrendBucket{} : found->second;
    if (hour >= today) {
      completed += bucket.completed;
      failed += bucket.failed;
      fallback += bucket.fallback;
    }
    // Skips the ten-character date and the T, leaving hours and minutes such as "14:00".
    trend.push_back({{"hour", iso_time(hour).substr(11, 5)},
                     {"completed", bucket.completed},
                     {"failed", bucket.failed},
                     {"fallback", bucket.fallback}});
  }
  // The counts are copied into a vector because they must be ordered by size, not by type. The
  // stable sort leaves types with equal counts in the order the model lists them.
  std::vector<std::pair<std::string, int>> types(model.type_counts().begin(),
                                                 model.type_counts().end());
  std::stable_sort(types.begin(), types.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  nlohmann::json breakdown = nlohmann::json::array();
  for (const auto& [type, count] : types)
    breakdown.push_back({{"type", type}, {"count", count}});
  nlohmann::json alerts = nlohmann::json::array();
  for (const auto& alert : model.alerts())
    alerts.push_back(alert_json(alert));
  return {{"onlineNodes", online},
          {"totalNodes", model.nodes().size()},
          {"queueDepth", model.count_with_status(TaskStatus::Pending)},
          {"todayCostUsd", cents(model.today_cost())},
          {"dailyBudgetUsd", model.autoscale().daily_budget_usd},
          {"todayCompleted", completed},
          {"todayFailed", failed},
          {"todayFallback", fallback},
          {"trend", std::move(trend)},
          {"taskTypeBreakdown", std::move(breakdown)},
          {"recentAlerts", std::move(alerts)}};
}

// Covers 30 days, today included, oldest first. A day without a recorded cost is listed with zero
// rather than left out.
nlohmann::json billing_json(const ClusterModel& model) {
  const Millis today = floor_to(model.now(), kDay);
  nlohmann::json series = nlohmann::json::array();
  double total = 0;
  for (Millis day = today - 29 * kDay; day <= today; day += kDay) {
    const auto found = model.daily_cost().find(day);
    // Each day goes through cents before it is added, so the total agrees with the figures listed
    // in the series.
    const double cost = cents(found == model.daily_cost().end() ? 0.0 : found->second);
    total += cost;
    series.push_back({{"date", iso_date(day)}, {"costUsd", cost}});
  }
  return {{"series", std::move(series)},
          {"totalCostUsd", cents(total)},
          {"ratePerNodeHour", kRatePerNodeHour}};
}

// The webhook address carries its secret in the path or query; members who may only read the
// configuration see where alerts go (scheme and host), nothing more.
std::string webhook_shown_to_readers(const std::string& url) {
  const auto scheme_end = url.find("://");
  // Without "://" the host can't be told apart from the rest, so nothing of the text is shown.
  if (scheme_end == std::string::npos)
    return "";
  const auto host_at = scheme_end + 3;
  // When no path, query or fragment follows, find_first_of gives npos and the length becomes huge;
  // substr then simply stops at the end of the text.
  std::string authority = url.substr(host_at, url.find_first_of("/?#", host_at) - host_at);
  // Drops a user name and password placed before the host. Searching from the right also removes
  // an "@" inside the password: "u:p@q@host:8443" becomes "host:8443", with the port kept.
  if (const auto at = authority.rfind('@'); at != std::string::npos)
    authority.erase(0, at + 1);
  return authority.empty() ? "" : url.substr(0, host_at) + authority;
}

// Callers who pass the Manage check get the configuration unchanged and without the
// alertWebhookUrlMasked field. For others the field is set even if no webhook is configured.
nlohmann::json autoscale_for(const Principal& principal, const AutoscaleConfig& config) {
  nlohmann::json body = autoscale_json(config);
  if (!missing_scope(Need::Manage, principal))
    return body;
  if (config.alert_webhook_url)
    body["alertWebhookUrl"] = webhook_shown_to_readers(*config.alert_webhook_url);
  body["alertWebhookUrlMasked"] = true;
  return body;
}

}  // namespace

// The handlers keep a reference to the context, so it must outlive the router. Each one takes the
// organisation from the principal, not from the request, and builds its JSON inside the registry's
// with call while it has the model at hand.
void register_scaling_routes(ApiRouter& router, const RouteContext& context) {
  router.add("GET", "/buyer/cluster/stats/summary", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               return json_response(context.clusters.with(principal.org_id, summary_json));
             }));

  router.add("GET", "/buyer/cluster/autoscale", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               return json_response(
                   context.clusters.with(principal.org_id, [&](const ClusterModel& model) {
                     return autoscale_for(principal, model.autoscale());
                   }));
             }));

  router.add(
      "PUT", "/buyer/cluster/autoscale", Access::Authenticated,
      guarded(Need::Manage, [&context](const ApiRequest& request, const Principal& principal) {
        const auto outcome = context.clusters.with(principal.org_id, [&](ClusterModel& model) {
          return model.update_autoscale(request.body);
        });
        if (!outcome)
          return refusal_response(outcome.error());
        // The full webhook address may go back here, since this route already requires Manage.
        return json_response(autoscale_json(*outcome));
      }));

  router.add("GET", "/buyer/cluster/billing/30d", Access::Authenticated,
             guarded(Need::Read, [&context](const ApiRequest&, const Principal& principal) {
               return json_response(context.clusters.with(principal.org_id, billing_json));
             }));
}

}  // namespace tarvel::sim::cluster
