// The autoscaler and the budgets: the stored configuration and its checks, the minute tick
// that grows and shrinks the cluster, and the budget alerts and pause.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "simulator/cluster/cluster_limits.hpp"
#include "simulator/cluster/cluster_model.hpp"

namespace tarvel::sim::cluster {
namespace {

// What the configuration holds: node counts and queue depths as the limits table allows,
// minutes at most a year (they become milliseconds), budgets at most a billion dollars.
constexpr double kMaxMinutes = 525'600;
constexpr double kMaxBudgetUsd = 1e9;
constexpr std::size_t kMaxPreferredRegions = 16;
// Machines the autoscaler orders in one tick at most.
constexpr int kMaxOrderPerTick = 20;

// Both ends belong to the range unless above_min excludes the lower one. Values stay doubles even
// when integer is set; that flag only refuses fractions.
struct NumberRange {
  double min, max;
  bool integer = false;
  bool above_min = false;  // the value must be greater than min
};
// Zero is excluded because the tick compares with "greater than": a target of 0 would call the
// cluster busy as soon as one task was queued or active.
constexpr NumberRange kDrainRange{0, kMaxMinutes, false, true};
constexpr NumberRange kIdleRange{0, kMaxMinutes};
constexpr NumberRange kBudgetRange{0, kMaxBudgetUsd};
constexpr NumberRange kPercentRange{0, 100};

std::string range_text(double value) {
  char text[32];
  (void)std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// A JSON number within `range`, or the reason it is refused.
Outcome<double> checked_number(const nlohmann::json& value, const char* key,
                               const NumberRange& range) {
  if (!value.is_number())
    return std::unexpected(Refusal{400, std::string(key) + " 须为数字"});
  const double number = value.get<double>();
  // The range is tested before the fraction, so 2.5 for a count reaches the integer check below
  // only if it lies within the limits. There 2.0 passes, since the value counts and not its JSON
  // notation.
  const bool in_range = std::isfinite(number) &&
                        (range.above_min ? number > range.min : number >= range.min) &&
                        number <= range.max;
  if (!in_range) {
    if (range.above_min)
      return std::unexpected(
          Refusal{400, std::string(key) + " 须为正数且不大于 " + range_text(range.max)});
    return std::unexpected(Refusal{400, std::string(key) + " 须在 " + range_text(range.min) +
                                            " 到 " + range_text(range.max) + " 之间"});
  }
  if (range.integer && number != std::floor(number))
    return std::unexpected(Refusal{400, std::string(key) + " 须为整数"});
  return number;
}

// Strips spaces and tabs only; text made of nothing else comes back empty.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Something, "@", something, ".", something; no spaces.
bool looks_like_address(const std::string& entry) {
  const auto at = entry.find('@');
  if (at == 0 || at == std::string::npos || entry.find('@', at + 1) != std::string::npos ||
      entry.find_first_of(" \t") != std::string::npos)
    return false;
  const auto dot = entry.find('.', at + 2);
  return dot != std::string::npos && dot + 1 < entry.size();
}

// A blank list is accepted. Otherwise every entry between commas must look like an address, so a
// trailing or doubled comma is refused for its empty entry.
bool valid_recipients(const std::string& list) {
  if (trimmed(list).empty())
    return true;
  std::size_t start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    // For the last entry comma is npos; the huge count that results is cut to the end of the text
    // by substr.
    if (!looks_like_address(trimmed(std::string_view(list).substr(start, comma - start))))
      return false;
    if (comma == std::string::npos)
      return true;
    start = comma + 1;
  }
}

// Alerts are posted to the webhook, so only http and https addresses are taken.
bool valid_webhook(const std::string& url) {
  if (url.empty())
    return true;
  std::string scheme = url.substr(0, url.find(':'));
  std::ranges::transform(scheme, scheme.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
  });
  return (scheme == "http" || scheme == "https") && url.size() > scheme.size() + 3 &&
         url.compare(scheme.size(), 3, "://") == 0;
}

// Days since 1970-01-01 to the day of the month (after H. Hinnant's civil_from_days).
int day_of_month(Millis day_start) {
  // The shift makes counted years begin on 1 March, so a leap day comes last and month lengths
  // follow one formula. For 1970-01-01 z is 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10,
  // which gives day 1.
  const Millis z = day_start / kDay + 719'468;
  const Millis era = (z >= 0 ? z : z - 146'096) / 146'097;
  const Millis doe = z - era * 146'097;
  const Millis yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;
  const Millis doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const Millis mp = (5 * doy + 2) / 153;
  return static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
}

// Goes back to midnight and then by the days already passed: from the 15th at 10:00 to the 15th at
// 00:00, less 14 days.
Millis month_start(Millis at) {
  const Millis today = floor_to(at, kDay);
  return today - (day_of_month(today) - 1) * kDay;
}

}  // namespace

// ---------------------------------------------------------------- configuration

Outcome<AutoscaleConfig> ClusterModel::update_autoscale(const nlohmann::json& patch) {
  if (!patch.is_object())
    return std::unexpected(Refusal{400, "请求体须为 JSON 对象"});
  // The patch is applied to a copy, and autoscale_ is replaced only after the last check, so a
  // refused patch changes nothing. Keys absent from the patch keep their stored values.
  AutoscaleConfig next = autoscale_;
  // Holds the first refusal. Each helper below returns at once when it is set, so the order of the
  // calls decides which error is reported.
  std::optional<Refusal> refusal;
  const auto boolean = [&](const char* key, bool& field) {
    if (!patch.contains(key) || refusal)
      return;
    if (!patch[key].is_boolean())
      refusal = Refusal{400, std::string(key) + " 须为布尔值"};
    else
      field = patch[key].get<bool>();
  };
  // Optional numbers: null clears them.
  const auto number = [&]<typename T>(const char* key, std::optional<T>& field,
                                      const NumberRange& range) {
    if (!patch.contains(key) || refusal)
      return;
    if (patch[key].is_null()) {
      field.reset();
      return;
    }
    const auto value = checked_number(patch[key], key, range);
    if (!value)
      refusal = value.error();
    else
      field = static_cast<T>(*value);
  };
  // Unlike the optional numbers, null is refused here, because checked_number takes only numbers.
  // A budget is switched off with 0 instead.
  const auto required_number = [&](const char* key, double& field, const NumberRange& range) {
    if (!patch.contains(key) || refusal)
      return;
    const auto value = checked_number(patch[key], key, range);
    if (!value)
      refusal = value.error();
    else
      field = *value;
  };
  const auto text = [&](const char* key, std::optional<std::string>& field) {
    if (!patch.contains(key) || refusal)
      return;
    if (patch[key].is_null())
      field.reset();
    else if (!patch[key].is_string())
      refusal = Refusal{400, std::string(key) + " 须为文本"};
    else
      field = patch[key].get<std::string>();
  };
  boolean("enabled", next.enabled);
  number("targetDrainMinutes", next.target_drain_minutes, kDrainRange);
  // Turns a limits-table range into a whole-number range with both ends allowed.
  const auto counted = [](const IntRange& range) {
    return NumberRange{static_cast<double>(range.min), static_cast<double>(range.max), true};
  };
  number("scaleUpQueueDepth", next.scale_up_queue_depth, counted(limits().scale_up_queue_depth));
  number("minNodes", next.min_nodes, counted(limits().min_nodes));
  number("maxNodes", next.max_nodes, counted(limits().max_nodes));
  number("scaleDownIdleMinutes", next.scale_down_idle_minutes, kIdleRange);
  required_number("dailyBudgetUsd", next.daily_budget_usd, kBudgetRange);
  required_number("monthlyBudgetUsd", next.monthly_budget_usd, kBudgetRange);
  required_number("warnAtPct", next.warn_at_pct, kPercentRange);
  boolean("pauseOnOverage", next.pause_on_overage);
  boolean("alertEmailEnabled", next.alert_email_enabled);
  text("alertEmailTo", next.alert_email_to);
  boolean("alertWebhookEnabled", next.alert_webhook_enabled);
  text("alertWebhookUrl", next.alert_webhook_url);
  if (!refusal && patch.contains("preferredRegions")) {
    const auto& regions = patch["preferredRegions"];
    // The order of these tests matters: the elements are only looked at once the value is known to
    // be an array of acceptable size.
    if (!regions.is_array() || regions.size() > kMaxPreferredRegions ||
        !std::ranges::all_of(regions, [](const auto& r) {
          return r.is_string() && valid_region_code(r.template get<std::string>());
        })) {
      refusal = Refusal{400, "preferredRegions 须为区域代码列表"};
    } else {
      std::vector<std::string> codes = regions.get<std::vector<std::string>>();
      // Duplicates are searched for in a sorted copy, because the order the regions were given in
      // is kept: growth_region breaks ties by it.
      std::vector<std::string> distinct = codes;
      std::ranges::sort(distinct);
      if (std::ranges::adjacent_find(distinct) != distinct.end())
        refusal = Refusal{400, "preferredRegions 含重复区域"};
      else
        next.preferred_regions = std::move(codes);
    }
  }
  if (refusal)
    return std::unexpected(*refusal);
  // Compares the merged result, so a patch that holds only minNodes is still checked against the
  // stored maxNodes. If either is unset there is nothing to compare.
  if (next.min_nodes && next.max_nodes && *next.min_nodes > *next.max_nodes)
    return std::unexpected(Refusal{400, "minNodes 不能大于 maxNodes"});
  // A switched-off channel's text is kept as typed, unchecked, as the console's form does; it
  // is checked when the channel is switched on, whichever save does that.
  if (next.alert_email_enabled && next.alert_email_to && !valid_recipients(*next.alert_email_to))
    return std::unexpected(Refusal{400, "alertEmailTo 邮箱格式不正确"});
  if (next.alert_webhook_enabled && next.alert_webhook_url &&
      !valid_webhook(*next.alert_webhook_url))
    return std::unexpected(Refusal{400, "alertWebhookUrl 须以 http:// 或 https:// 开头"});
  // A changed threshold may be crossed already: warn again under the new one.
  if (next.daily_budget_usd != autoscale_.daily_budget_usd ||
      next.warn_at_pct != autoscale_.warn_at_pct)
    budget_alert_day_ = -1;
  // -1 equals no month start, so watch_budgets may alert again within the same month. The warning
  // percentage plays no part here, as the monthly alert fires on the budget itself.
  if (next.monthly_budget_usd != autoscale_.monthly_budget_usd)
    month_alert_start_ = -1;
  autoscale_ = next;
  return autoscale_;
}

// ---------------------------------------------------------------- budgets

double ClusterModel::month_cost() const {
  // Sums the daily entries from the first of the current month on, so the total drops back by
  // itself when the clock enters a new month.
  const Millis start = month_start(now_);
  double total = 0;
  for (auto day = daily_cost_.lower_bound(start); day != daily_cost_.end(); ++day)
    total += day->second;
  return total;
}

// Worked out on each call and not stored, so a pause ends as soon as the budget is raised, the
// option is switched off or a new month begins. A budget of 0 means no limit, and spending exactly
// the budget does not pause.
bool ClusterModel::budget_paused() const {
  return autoscale_.pause_on_overage && autoscale_.monthly_budget_usd > 0 &&
         month_cost() > autoscale_.monthly_budget_usd;
}

void ClusterModel::send_budget_alert(const std::string& level, const std::string& message) {
  // The alert goes out on the channels switched on; the webhook address is never repeated,
  // since such addresses often carry a token.
  nlohmann::json channels = nlohmann::json::array();
  std::string note;
  if (autoscale_.alert_email_enabled && autoscale_.alert_email_to &&
      !trimmed(*autoscale_.alert_email_to).empty()) {
    const auto recipients = std::ranges::count(*autoscale_.alert_email_to, ',') + 1;
    channels.push_back("email");
    note += "邮件 " + std::to_string(recipients) + " 位收件人";
  }
  if (autoscale_.alert_webhook_enabled && autoscale_.alert_webhook_url &&
      !autoscale_.alert_webhook_url->empty()) {
    channels.push_back("webhook");
    note += note.empty() ? "Webhook" : "、Webhook";
  }
  // With no usable channel the alert is still raised and the event still emitted, with an empty
  // channel list and the bare message.
  const std::string text = note.empty() ? message : message + " · 已发送至 " + note;
  raise_alert(level, text, "/scaling/budget");
  emit("budget.alert", {{"message", text}, {"level", level}, {"channels", std::move(channels)}});
}

void ClusterModel::watch_budgets() {
  const AutoscaleConfig& cfg = autoscale_;
  const Millis today = floor_to(now_, kDay);
  // Fires once a day at the most: budget_alert_day_ remembers the day already warned about. With a
  // budget of $50 and 80 percent it fires from $40.00 on, that amount included.
  if (cfg.daily_budget_usd > 0 && budget_alert_day_ != today &&
      today_cost() >= cfg.daily_budget_usd * cfg.warn_at_pct / 100.0) {
    budget_alert_day_ = today;
    char message[160];
    (void)std::snprintf(message, sizeof message, "今日成本 $%.2f 已达日预算 $%.0f 的 %.0f%%",
                        today_cost(), cfg.daily_budget_usd, cfg.warn_at_pct);
    send_budget_alert("warning", message);
  }
  const Millis month = month_start(now_);
  // Fires once a month, and only above the budget, the same comparison budget_paused makes, so the
  // note about paused dispatch in the message agrees with it.
  if (cfg.monthly_budget_usd > 0 && month_alert_start_ != month &&
      month_cost() > cfg.monthly_budget_usd) {
    month_alert_start_ = month;
    char message[160];
    (void)std::snprintf(message, sizeof message, "本月成本 $%.2f 已超月预算 $%.0f%s", month_cost(),
                        cfg.monthly_budget_usd, cfg.pause_on_overage ? ",集群已暂停派发" : "");
    send_budget_alert("error", message);
  }
}

// ---------------------------------------------------------------- autoscaler

std::string ClusterModel::growth_region() const {
  if (autoscale_.preferred_regions.empty())
    return "us-east-1";
  // Spread growth over the chosen regions; on a tie the one chosen first wins.
  std::map<std::string, int> nodes_in;
  // Offline nodes add nothing, while draining ones still count for their region.
  for (const auto& [id, node] : nodes_)
    nodes_in[node.region] += node.status == NodeStatus::Offline ? 0 : 1;
  // Machines being set up that have no node yet count as well, so a region with growth already on
  // its way is not chosen again merely because its nodes are not there yet. Those with a node were
  // counted above.
  for (const auto& vm : vms_) {
    if (vm.owner_type == "cluster-node" && vm.phase_until != 0 && vm.node_id.empty() &&
        vm.status != "terminated")
      ++nodes_in[vm.region];
  }
  // The early return above guarantees a non-empty list, so there is a minimum to dereference. With
  // two nodes in the first region and one in the second, the second is chosen.
  return *std::ranges::min_element(autoscale_.preferred_regions, {}, [&](const std::string& r) {
    const auto found = nodes_in.find(r);
    return found == nodes_in.end() ? 0 : found->second;
  });
}

void ClusterModel::order_nodes(int count) {
  // Machines are ordered on the default cloud credential; without one nothing is ordered.
  const auto credential = std::find_if(credentials_.begin(), credentials_.end(),
                                       [](const CloudCredential& c) { return c.is_default; });
  if (credential == credentials_.end())
    return;
  // One machine per order, so that growth_region is asked anew each time and a large order can
  // spread over several regions.
  for (int i = 0; i < count; ++i) {
    // A refused order (e.g. the credential's quota) simply means no scale-up this round.
    const auto ordered =
        create_vms({credential->id, growth_region(), 1, "t3.large", {}, {}, {}, {}});
    if (!ordered)
      return;
  }
}

// Counts nodes, machines and tasks first, then goes down a chain of cases in which the first match
// decides: disabled, paused, too few nodes, too many, busy, idle. A tick therefore scales in one
// direction at most, and the event at the end is emitted whatever was decided.
void ClusterModel::autoscale_tick() {
  const AutoscaleConfig& cfg = autoscale_;
  // Serving nodes: everything not offline and not on its way out.
  int online = 0, serving = 0, slots = 0;
  for (const auto& [id, node] : nodes_) {
    if (node.status == NodeStatus::Offline || node.status == NodeStatus::Draining)
      continue;
    // A node in error counts as serving, and so towards minNodes and maxNodes, but it brings no
    // slots.
    ++serving;
    if (node.status == NodeStatus::Online) {
      ++online;
      slots += node.effective_max;
    }
  }
  int provisioning = 0, coming = 0;  // machines being set up; those without a node yet
  for (const auto& vm : vms_) {
    if (vm.owner_type != "cluster-node" || vm.phase_until == 0 || vm.status == "terminated")
      continue;
    // The two counts serve different cases: coming is added to serving, where a machine that
    // already has its node would be counted twice, while provisioning holds back further growth
    // under load.
    ++provisioning;
    coming += vm.node_id.empty() ? 1 : 0;
  }
  // Each waiting or active task is taken as 10/60 of a minute: 90 queued and 30 active over 4
  // slots give 120 / 6 / 4 = 5 minutes. With no slots and a queue the result is 1e9, above any
  // target the configuration accepts, so the cluster counts as busy.
  const auto queue = static_cast<double>(count_with_status(TaskStatus::Pending));
  const double active = static_cast<double>(count_with_status(TaskStatus::Dispatched) +
                                            count_with_status(TaskStatus::Running));
  // Remaining work in task-minutes over the slots there are.
  const double drain_minutes =
      slots == 0 ? (queue > 0 ? 1e9 : 0.0) : (queue + active) * (10.0 / 60.0) / slots;
  std::string decision = "hold";
  std::string reason = "within target";
  // A daily budget of 0 sets no cap. A spent budget stops new orders only; the draining cases
  // below do not look at it.
  const bool budget_left = cfg.daily_budget_usd <= 0 || today_cost() < cfg.daily_budget_usd;
  const int max_nodes = cfg.max_nodes.value_or(INT_MAX);
  const int min_nodes = cfg.min_nodes.value_or(0);
  // Either threshold is enough, and an unset one has no say. Both must be exceeded, not just
  // reached.
  const bool busy = (cfg.target_drain_minutes && drain_minutes > *cfg.target_drain_minutes) ||
                    (cfg.scale_up_queue_depth && queue > *cfg.scale_up_queue_depth);
  if (!cfg.enabled) {
    reason = "autoscaler disabled";
  } else if (budget_paused()) {
    reason = "cluster paused: monthly budget exceeded";
  } else if (serving + coming < min_nodes) {
    // minNodes does not override the daily budget: once that is spent, the shortfall stays.
    if (!budget_left) {
      reason = "daily budget exhausted";
    } else {
      // The whole shortfall at once, so a raised minimum is met within minutes.
      const int wanted =
          std::min({min_nodes - serving - coming, max_nodes - serving - coming, kMaxOrderPerTick});
      // With a minimum of 30, a maximum of 40, 4 serving and 1 coming, wanted is the least of 25,
      // 35 and 20, so 20 are ordered now and the rest is left to later ticks.
      order_nodes(wanted);
      decision = "scale-up";
      reason = "below minNodes";
    }
  } else if (serving > max_nodes) {
    // Shed the least busy online node; it goes offline once its work is done.
    Node* quietest = nullptr;
    // On equal load the node met first stays chosen, as the comparison is strict. One node is
    // drained per tick, and as draining nodes no longer count as serving, the next tick sees the
    // surplus reduced.
    for (auto& [id, node] : nodes_) {
      if (node.status == NodeStatus::Online &&
          (!quietest || node.active_tasks() < quietest->active_tasks()))
        quietest = &node;
    }
    if (quietest) {
      quietest->status = NodeStatus::Draining;
      log(*quietest, "info", "ws_client", "autoscaler: above maxNodes, draining");
      decision = "scale-down";
      reason = "above maxNodes";
    }
  } else if (busy) {
    // Waits until no cluster machine is being set up before ordering another, since the load
    // figures do not yet show what the last order will bring.
    if (provisioning > 0) {
      reason = "scale-up in progress";
    } else if (serving >= max_nodes) {
      reason = "at maxNodes";
    } else if (!budget_left) {
      reason = "daily budget exhausted";
    } else {
      // One machine at a time under load, unlike the minNodes case, which orders its whole
      // shortfall.
      order_nodes(1);
      decision = "scale-up";
      reason = "projected drain above target";
    }
  } else if (cfg.scale_down_idle_minutes && online > min_nodes && queue == 0) {
    // The setting may be a fraction, so it is multiplied before the cast: 2.5 minutes become
    // 150000 ms.
    const auto idle_for = static_cast<Millis>(*cfg.scale_down_idle_minutes * kMinute);
    for (auto& [id, node] : nodes_) {
      // An idle_since of 0 has to be skipped, because subtracting it would make the node look idle
      // since the clock's zero.
      if (node.status == NodeStatus::Online && node.active_tasks() == 0 && node.idle_since != 0 &&
          now_ - node.idle_since > idle_for) {
        node.status = NodeStatus::Draining;
        log(node, "info", "ws_client", "autoscaler: idle, draining");
        decision = "scale-down";
        reason = "node " + node.name + " idle";
        // One node per tick, so that online is counted again before the next one goes and the
        // cluster is not drained below minNodes.
        break;
      }
    }
  }
  // The cap replaces the 1e9 used for a cluster without slots by 1e6 in the event; the decision
  // above used the uncapped figure.
  emit("autoscaler.tick", {{"at", iso_time(now_)},
                           {"decision", decision},
                           {"reason", reason},
                           {"onlineNodes", online},
                           {"queueDepth", static_cast<std::int64_t>(queue)},
                           {"projectedDrainMinutes", std::min(drain_minutes, 1e6)}});
}

}  // namespace tarvel::sim::cluster
