import type { TaskFilterKey } from "../api/queryKeys";
import type { Tone } from "../../frame/ui";

export interface QueueFilter {
  key: TaskFilterKey;
  label: string;
  /** Colour of the count badge while this filter is selected. */
  tone: Tone;
  /** The list request's `status` parameter; none means every status. */
  statusParam?: string;
}

export const QUEUE_FILTERS: readonly QueueFilter[] = [
  { key: "all", label: "全部", tone: "default" },
  { key: "running", label: "运行中", tone: "primary", statusParam: "running,dispatched" },
  { key: "completed", label: "完成", tone: "success", statusParam: "completed" },
  { key: "failed", label: "失败", tone: "danger", statusParam: "failed" },
  { key: "pending", label: "待派", tone: "warning", statusParam: "pending" },
];

/** The filter named by the address, or "all" for a missing or unknown word. */
export function filterFromParam(value: string | null): TaskFilterKey {
  return QUEUE_FILTERS.find((f) => f.key === value)?.key ?? "all";
}

export function filterByKey(key: TaskFilterKey): QueueFilter {
  return QUEUE_FILTERS.find((f) => f.key === key) ?? QUEUE_FILTERS[0]!;
}
