// What is worth an operator's attention now, read from the places the console learns of it:
// the live event stream, the dashboard's recent alerts and the notification centre.

/** Kinds are rate-limited separately: a flood of one never hides another. */
export type NotifyKind = "node" | "vm" | "budget" | "task-burst" | "centre";

export interface Happening {
  kind: NotifyKind;
  /** What makes two reports the same happening; any shared key means "already told". */
  keys: string[];
  title: string;
  body: string;
  /** The console page that shows it. */
  path: string;
}

const text = (value: unknown): string => (typeof value === "string" ? value : typeof value === "number" ? String(value) : "");
const field = (data: unknown, name: string): string =>
  typeof data === "object" && data !== null ? text((data as Record<string, unknown>)[name]) : "";
const withQuery = (path: string, name: string, value: string) => (value ? `${path}?${name}=${encodeURIComponent(value)}` : path);
// The same text from the stream and from the centre is one happening told twice.
const textKey = (kind: NotifyKind, body: string) => `${kind}|${body}`;

/** The live events that tell of one; the cluster's task events are not among them. */
export const NOTIFYING_EVENT_NAMES = ["node.offline", "node.error", "vm.provision-failed", "budget.alert"] as const;

export function happeningOfEvent(type: string, data: unknown): Happening | null {
  const message = field(data, "message");
  switch (type) {
    case "node.offline":
    case "node.error": {
      const nodeId = field(data, "nodeId");
      const title = type === "node.offline" ? "节点离线" : "节点异常";
      const body = message || `节点 ${nodeId} ${type === "node.offline" ? "已离线" : "进入异常状态"}`;
      return { kind: "node", keys: [textKey("node", body)], title, body, path: withQuery("/nodes", "node", nodeId) };
    }
    case "vm.provision-failed": {
      const vmId = field(data, "vmId");
      const body = message || `VM ${vmId} 预配失败`;
      return { kind: "vm", keys: [textKey("vm", body)], title: "VM 预配失败", body, path: withQuery("/nodes/fleet", "vm", vmId) };
    }
    case "budget.alert": {
      const body = message || "当日消耗接近或超出预算";
      return { kind: "budget", keys: [textKey("budget", body)], title: "预算告警", body, path: "/scaling/budget" };
    }
    default:
      return null;
  }
}

export interface AlertRecord {
  id: string;
  level: string;
  message: string;
  link?: string;
}

/** A burst of task failures, as the dashboard's alerts report it (they link to the task views). */
export function happeningOfAlert(alert: AlertRecord): Happening | null {
  const serious = alert.level === "warning" || alert.level === "error";
  if (!serious || !alert.link?.startsWith("/tasks")) return null;
  return { kind: "task-burst", keys: [`alert|${alert.id}`], title: "任务失败激增", body: alert.message, path: "/tasks/failures" };
}

export interface CentreRecord {
  id: string;
  title: string;
  body: string;
  isRead: boolean;
}

// The centre's notifications carry a coarse type; their title names the event. Most events
// have a switch on the preferences page; a node going offline always needs the operator. The
// stream tells of some of them too, with the same text, so those share its keys.
const CENTRE_EVENTS: Record<string, { kind: NotifyKind; preference?: string; path: string }> = {
  "节点离线": { kind: "node", path: "/nodes" },
  "VM 预配失败": { kind: "vm", preference: "provision_failed", path: "/nodes/fleet" },
  "预算告警": { kind: "budget", preference: "budget_alert", path: "/scaling/budget" },
  "VM 创建成功": { kind: "centre", preference: "vm_created", path: "/settings/notifications" },
  "会话异常": { kind: "centre", preference: "session_anomaly", path: "/settings/notifications" },
  "凭证即将到期": { kind: "centre", preference: "credential_expiry", path: "/settings/notifications" },
  "资源即将到期": { kind: "centre", preference: "resource_expiring", path: "/settings/notifications" },
};

/** An unread notification of the centre that needs the operator, unless their preferences switch it off. */
export function happeningOfCentre(record: CentreRecord, preferences: Readonly<Record<string, boolean>>): Happening | null {
  const event = CENTRE_EVENTS[record.title];
  if (record.isRead || !event || (event.preference && preferences[event.preference] === false)) return null;
  const keys = [`centre|${record.id}`];
  if (event.kind !== "centre") keys.push(textKey(event.kind, record.body));
  return { kind: event.kind, keys, title: record.title, body: record.body, path: event.path };
}
