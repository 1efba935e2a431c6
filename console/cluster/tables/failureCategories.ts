import type { Tone } from "../../frame/ui";

// Classification of failure reason texts into categories. The first category whose
// pattern matches the reason wins, so narrow patterns come before broad ones.

export interface SuggestedAction {
  label: string;
  tone: Tone;
}

export interface FailureCategory {
  key: string;
  label: string;
  tone: Tone;
  action?: SuggestedAction;
  /** Extra next steps shown in the failure diagnosis tab. */
  hints: readonly string[];
}

interface CategoryRule extends FailureCategory {
  pattern: RegExp;
}

const RULES: readonly CategoryRule[] = [
  {
    key: "no-capacity",
    label: "无可用节点",
    tone: "warning",
    pattern: /no-cluster-nodes|no-marketplace-node|no (eligible |online )?nodes?\b|capacity/i,
    action: { label: "扩容节点", tone: "warning" },
    hints: ["检查自动伸缩是否达到上限或预算已用尽", "确认该市场所在区域是否有在线节点"],
  },
  {
    key: "node-lost",
    label: "节点失联",
    tone: "danger",
    pattern: /heartbeat lost|lease abandoned|node (offline|unreachable)/i,
    action: { label: "检查节点", tone: "danger" },
    hints: ["在节点列表中查看该节点的心跳与状态", "节点恢复前调度器会自动避开它"],
  },
  {
    key: "browser-crash",
    label: "浏览器崩溃",
    tone: "danger",
    pattern: /crash|target closed|browser (exited|disconnected)|out of memory|sigkill|sigsegv/i,
    action: { label: "检查节点", tone: "danger" },
    hints: ["查看节点日志中浏览器实例的退出原因", "同一节点反复崩溃时考虑排空该节点"],
  },
  {
    key: "captcha",
    label: "验证码拦截",
    tone: "warning",
    pattern: /captcha|robot check|验证码/i,
    action: { label: "更换出口代理", tone: "warning" },
    hints: ["同一出口 IP 短时间内请求过多时常见", "查看失败截图确认验证码类型"],
  },
  {
    key: "account-session",
    label: "账号登录失效",
    tone: "danger",
    pattern: /sign[- ]?in required|session expired|log(ged)? ?out|unauthori[sz]ed|credential/i,
    action: { label: "重新登录账号", tone: "danger" },
    hints: ["在买家监控中确认该账号的登录状态", "需要人工完成二次验证时请联系账号负责人"],
  },
  {
    key: "account-cooldown",
    label: "账号冷却",
    tone: "secondary",
    pattern: /cool(ing)?[- ]?down|suspended|locked/i,
    action: { label: "稍后重派", tone: "secondary" },
    hints: ["账号冷却结束前重派可能再次失败", "可在 Cluster 准入中查看账号的可用时间"],
  },
  {
    key: "proxy-network",
    label: "代理 / 网络故障",
    tone: "secondary",
    pattern: /proxy|tunnel|egress|econn(reset|refused)|enotfound|net::err|socket hang up|dns/i,
    action: { label: "更换出口代理", tone: "secondary" },
    hints: ["检查代理供应商的可用率", "同一代理会话的其他任务是否也失败"],
  },
  {
    key: "marketplace-error",
    label: "市场站点异常",
    tone: "warning",
    pattern: /HTTP (5\d\d|429)|service unavailable|rate limit/i,
    action: { label: "重派", tone: "primary" },
    hints: ["站点短时故障通常几分钟内恢复", "大量同类失败时可暂停该市场的派发"],
  },
  {
    key: "timeout",
    label: "执行超时",
    tone: "warning",
    pattern: /time(d)?[ -]?out|deadline|超时/i,
    action: { label: "重派", tone: "primary" },
    hints: ["查看节点负载,超时常见于过载节点", "对比 HAR 中的慢请求定位页面加载瓶颈"],
  },
  {
    key: "page-changed",
    label: "页面结构变化",
    tone: "secondary",
    pattern: /selector|element not found|locator|xpath/i,
    action: { label: "修复 Playbook", tone: "secondary" },
    hints: ["对比失败截图与 Playbook 中的选择器", "市场页面改版时通常会批量出现此类失败"],
  },
];

export const UNCLASSIFIED: FailureCategory = {
  key: "unclassified",
  label: "未分类",
  tone: "default",
  action: { label: "人工排查", tone: "default" },
  hints: [],
};

const BY_KEY = new Map<string, FailureCategory>(RULES.map((rule) => [rule.key, rule]));

/** Category of a failure reason; the unclassified category when nothing matches. */
export function classifyFailure(reason: string | undefined | null): FailureCategory {
  if (!reason) return UNCLASSIFIED;
  return RULES.find((rule) => rule.pattern.test(reason)) ?? UNCLASSIFIED;
}

export function failureCategoryByKey(key: string): FailureCategory {
  return BY_KEY.get(key) ?? UNCLASSIFIED;
}
