/*
 * Files a fixed set of past notifications for each account straight through notify_user(), which
 * skips the preference check that organisation-wide notices pass. The scope check is therefore
 * repeated here.
 */
#include "simulator/platform/demo_notifications.hpp"

#include <array>

namespace tarvel::sim {

void seed_demo_notifications(NotificationCenter& center, const AccountDirectory& accounts,
                             std::int64_t now_ms) {
  struct Seed {
    const char* type;
    const char* title;
    const char* body;
    std::int64_t minutes_ago;
    bool read;
    bool tells_of_cluster;
  };
  constexpr std::array<Seed, 5> kSeeds = {{
      {"system", "欢迎使用 Tarvel Buyer Cluster", "集群模拟器已启动,可在此查看系统通知和风险告警。",
       240, true, false},
      {"vm_event", "VM 创建成功", "cn-hangzhou 区域新增 2 台渲染节点 VM,已加入集群。", 180, true,
       true},
      {"task_completed", "任务完成", "最近完成 128 个任务,成功率 97.6%。", 45, false, true},
      {"risk_alert", "账号风险告警", "买家账号 buyer-0192 近 1 小时触发 3 次验证码,已暂停派发。",
       20, false, true},
      {"system", "预算告警", "今日消耗已达日预算的 82%。", 5, false, true},
  }};
  for (const auto& account : accounts.accounts()) {
    bool cluster_reader = reads_cluster(account.scopes);
    for (const auto& seed : kSeeds) {
      // Accounts without cluster access still get the welcome notice, the one seed not marked as
      // telling of the cluster.
      if (seed.tells_of_cluster && !cluster_reader) {
        continue;
      }
      // Minutes become milliseconds: 240 minutes ago is now_ms - 14,400,000.
      center.notify_user(account.user_id, {seed.type, seed.title, seed.body, ""},
                         now_ms - seed.minutes_ago * 60 * 1000, seed.read);
    }
  }
}

}  // namespace tarvel::sim
