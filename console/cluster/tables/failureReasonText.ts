// Dispatch rejection keys that the scheduler writes as a failure reason, with their
// readable texts. Any other reason is a raw message and is shown as it is.
const REJECTION_TEXTS: Record<string, string> = {
  "no-cluster-nodes": "无在线集群节点",
  "no-eligible-account": "无可用买家账号",
  "account-suspended": "买家账号已暂停",
  "account-cooldown": "买家账号冷却中",
  "no-egress-proxy": "无可用出口代理",
  "proxy-quota-exhausted": "代理配额已用尽",
};

export function failureReasonText(reason: string | undefined | null): string {
  if (!reason) return "—";
  return REJECTION_TEXTS[reason] ?? reason;
}
