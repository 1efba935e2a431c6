import type { TaskRecord } from "../api/types";

// The short texts and tooltips of a queue row, kept apart from the markup so that
// the fallbacks (name, e-mail, id prefix, placeholder) can be read in one place.

export function rowTime(task: TaskRecord): string | undefined {
  return task.startedAt ?? task.claimedAt ?? task.assignedAt ?? task.createdAt;
}

export function accountText(task: TaskRecord): { text: string; tooltip: string } {
  const text = task.accountName || task.accountEmail || task.buyerAccountId?.slice(0, 8) || "匿名";
  const name = task.accountName || task.accountEmail || "(匿名)";
  return { text, tooltip: joinLines([`账号 ${name}`, task.accountEmail, task.buyerAccountId]) };
}

export function nodeText(task: TaskRecord): { text: string; tooltip: string } {
  const text = task.nodeName || task.nodeId?.slice(0, 8) || "—";
  return { text, tooltip: joinLines([`节点 ${task.nodeName || "(未派发)"}`, task.nodeRegion, task.nodeId]) };
}

/** The chain chip wins over the batch chip; none when the task belongs to neither. */
export function orchestrationChip(task: TaskRecord): { text: string; tooltip: string } | undefined {
  if (task.chainStepKey) {
    return {
      text: `链 ${task.chainName || task.chainStepKey}`,
      tooltip: joinLines([task.chainName, `step ${task.chainStepKey}`, task.chainId]),
    };
  }
  if (task.batchId) {
    return {
      text: `批 ${task.batchName || task.batchId.slice(0, 8)}`,
      tooltip: joinLines([`批次 ${task.batchName || "(无名称)"}`, task.batchId]),
    };
  }
  return undefined;
}

function joinLines(parts: (string | undefined)[]): string {
  return parts.filter((part): part is string => Boolean(part)).join("\n");
}
