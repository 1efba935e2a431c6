import type { NodePool } from "../api/types";

/** A busy online node of the pool, for tests: one instance at work out of four. */
export const testPoolNode = (id: string, patch: Partial<NodePool> = {}): NodePool => ({
  nodeId: id,
  nodeName: `edge-${id}`,
  region: "us-east-1",
  status: "online",
  live: true,
  activeTasks: 1,
  currentInstances: 1,
  effectiveMax: 4,
  declaredMax: 4,
  systemLoad: 0.2,
  memPressure: 0.3,
  breakdown: { busy: 1, ready: 0, starting: 0, crashed: 0, reaping: 0 },
  instances: [{ port: 9222, status: "busy", tasksCompleted: 1, tasksFailed: 0, restarts: 0 }],
  ...patch,
});
