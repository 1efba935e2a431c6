import type { ClusterNode } from "../api/types";

// What the nodes view derives from node records.

export type NodeAction = "drain" | "online" | "delete";

/** Drain for an online node, bring online for an offline one; every node can be deleted. */
export function nodeActions(status: string): NodeAction[] {
  if (status === "online") return ["drain", "delete"];
  if (status === "offline") return ["online", "delete"];
  return ["delete"];
}

export interface NodeCounts {
  total: number;
  online: number;
  provisioning: number;
  offline: number;
  draining: number;
  activeTasks: number;
}

export function countNodes(nodes: readonly ClusterNode[]): NodeCounts {
  const of = (status: string) => nodes.filter((n) => n.status === status).length;
  return {
    total: nodes.length,
    online: of("online"),
    provisioning: of("provisioning"),
    offline: of("offline"),
    draining: of("draining"),
    activeTasks: nodes.reduce((sum, n) => sum + (n.activeTasks ?? 0), 0),
  };
}

/** One "name:value" line per reported capability; nested objects as their JSON text. */
export function capabilityLines(capabilities: Record<string, unknown> | undefined): string[] {
  return Object.entries(capabilities ?? {}).map(([name, value]) => {
    const text = value !== null && typeof value === "object" ? JSON.stringify(value) : String(value);
    return `${name}:${text}`;
  });
}

/** The reason admission has not passed, for a provisioning node that reports one. */
export const admissionReasonOf = (node: ClusterNode): string | undefined =>
  node.status === "provisioning" && node.admissionReason ? node.admissionReason : undefined;
