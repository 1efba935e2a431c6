// Dispatch rejection keys that the scheduler writes as a failure reason, with their
// readable texts. Any other reason is a raw message and is shown as it is.
const REJECTION_TEXTS = new Map<string, string>(Object.entries({
  "no-cluster-nodes": "无在线集群节点",
  "no-marketplace-node": "无支持该市场的节点",
  "account-cooling-down": "买家账号冷却中",
}));

export function failureReasonText(reason: string | undefined | null): string {
  if (!reason) return "—";
  return REJECTION_TEXTS.get(reason) ?? String(reason);
}
