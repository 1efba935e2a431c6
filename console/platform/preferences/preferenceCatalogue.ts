export type NotificationPrefs = Record<string, boolean>;

export interface PreferenceEvent {
  key: string;
  label: string;
  description: string;
}

export interface PreferenceGroup {
  label: string;
  events: PreferenceEvent[];
}

export const preferenceCatalogue: PreferenceGroup[] = [
  {
    label: "基础设施",
    events: [
      { key: "vm_created", label: "VM 创建成功", description: "新虚拟机分配完成时通知" },
      { key: "provision_failed", label: "VM 预配失败", description: "VM 初始化失败时立即通知" },
    ],
  },
  {
    label: "会话与安全",
    events: [
      { key: "session_anomaly", label: "会话异常", description: "检测到异常登录或会话劫持" },
      { key: "credential_expiry", label: "凭证到期", description: "API 凭证或证书即将过期" },
    ],
  },
  {
    label: "资源与预算",
    events: [
      { key: "resource_expiring", label: "资源即将到期", description: "订阅或代理套餐到期前提醒" },
      { key: "budget_alert", label: "预算告警", description: "当日消耗接近或超出预算" },
    ],
  },
];

/**
 * What the switches start from: every event of the catalogue on, the server's values laid
 * over it. Keys this screen does not show are kept so that a save sends them back unchanged.
 */
export function mergePreferences(server: unknown): NotificationPrefs {
  const merged: NotificationPrefs = {};
  for (const group of preferenceCatalogue) for (const event of group.events) merged[event.key] = true;
  if (server && typeof server === "object" && !Array.isArray(server)) {
    for (const [key, value] of Object.entries(server)) {
      if (typeof value === "boolean") merged[key] = value;
    }
  }
  return merged;
}
