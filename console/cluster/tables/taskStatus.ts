// Status words and colours of cluster tasks, shared by the queue and the drawers.
import type { Tone } from "../../frame/ui";

export interface StatusStyle {
  label: string;
  tone: Tone;
  /** Tailwind class of the thin bar at a queue row's left edge. */
  barClass: string;
}

// A Map, not an object literal: a status word from the server such as "constructor" must not
// find a prototype member.
const STATUS_STYLES = new Map<string, StatusStyle>(Object.entries({
  pending: { label: "待派", tone: "warning", barClass: "bg-warning" },
  dispatched: { label: "已派", tone: "primary", barClass: "bg-primary-300" },
  running: { label: "运行中", tone: "primary", barClass: "bg-primary" },
  completed: { label: "完成", tone: "success", barClass: "bg-success" },
  failed: { label: "失败", tone: "danger", barClass: "bg-danger" },
  cancelled: { label: "已取消", tone: "default", barClass: "bg-default-400" },
} satisfies Record<string, StatusStyle>));

/** A status the console does not know is shown as its key, uncoloured. */
export function statusStyle(status: string): StatusStyle {
  return STATUS_STYLES.get(status) ?? { label: String(status ?? ""), tone: "default", barClass: "bg-default-300" };
}

/** The node still holds the task: it may be cancelled, and its lifecycle is under way. */
export function isInFlight(status: string): boolean {
  return status === "dispatched" || status === "running";
}

export function isCancellable(status: string): boolean {
  return status === "pending" || isInFlight(status);
}

export function isRetryable(status: string): boolean {
  return status === "failed";
}
