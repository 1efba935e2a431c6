import { describe, expect, it } from "vitest";
import type { ClusterNode } from "../api/types";
import { admissionReasonOf, capabilityLines, countNodes, nodeActions } from "./nodeRules";

const node = (patch: Partial<ClusterNode>): ClusterNode => ({
  id: "n",
  nodeName: "edge",
  region: "us-west-2",
  engine: "lightpanda",
  status: "online",
  createdAt: "2026-01-01T00:00:00Z",
  ...patch,
});

describe("node rules", () => {
  it.each([
    ["online", ["drain", "delete"]],
    ["offline", ["online", "delete"]],
    ["draining", ["delete"]],
    ["provisioning", ["delete"]],
    ["error", ["delete"]],
    ["rebooting", ["delete"]],
  ])("a %s node offers %j", (status, actions) => {
    expect(nodeActions(status)).toEqual(actions);
  });

  it("counts the nodes shown by status and sums their tasks, a missing count as 0", () => {
    const counts = countNodes([
      node({ status: "online", activeTasks: 3 }),
      node({ status: "online" }),
      node({ status: "provisioning" }),
      node({ status: "draining", activeTasks: 2 }),
      node({ status: "error", activeTasks: 1 }),
    ]);
    expect(counts).toEqual({ total: 5, online: 2, provisioning: 1, offline: 0, draining: 1, activeTasks: 6 });
  });

  it("lists a number, a flag and a nested object as three lines", () => {
    expect(capabilityLines({ maxInstances: 8, stealth: true, cpu: { cores: 4, arch: "x86_64" } })).toEqual([
      "maxInstances:8",
      "stealth:true",
      'cpu:{"cores":4,"arch":"x86_64"}',
    ]);
    expect(capabilityLines(undefined)).toEqual([]);
    expect(capabilityLines({})).toEqual([]);
  });

  it("shows the admission reason only while a node is provisioning", () => {
    expect(admissionReasonOf(node({ status: "provisioning", admissionReason: "cpu 不足" }))).toBe("cpu 不足");
    expect(admissionReasonOf(node({ status: "online", admissionReason: "stale" }))).toBeUndefined();
    expect(admissionReasonOf(node({ status: "provisioning" }))).toBeUndefined();
  });
});
