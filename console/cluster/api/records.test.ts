import { describe, expect, test } from "vitest";
import { readArtifacts, readDecisions, readSummary, readTasks } from "./records";

describe("reading the server's records", () => {
  test("list entries that are no objects are left out; the others keep their order", () => {
    const tasks = readTasks([null, 5, "task", [], { id: "t1", type: "price-watch", status: "failed", createdAt: "2026-03-01T10:00:00Z" }, { id: "t2" }]);
    expect(tasks.map((task) => task.id)).toEqual(["t1", "t2"]);
  });

  test.each([
    ["a number id is kept as text", { id: 42 }, { id: "42" }],
    ["a missing required text becomes empty", { id: "t" }, { type: "", status: "", createdAt: "" }],
    ["an object where text belongs is left out", { id: "t", nodeId: { name: "n" }, failureReason: ["x"] }, { nodeId: undefined, failureReason: undefined }],
    ["a text where a number belongs is left out", { id: "t", durationMs: "1200", attempt: null }, { durationMs: undefined, attempt: undefined }],
    ["a non-finite number is left out", { id: "t", resultSizeBytes: Number.NaN }, { resultSizeBytes: undefined }],
    ["result data must be an object", { id: "t", resultData: "oops" }, { resultData: undefined }],
    ["well-typed fields stay as they are", { id: "t", durationMs: 5, fallbackToDesktop: true, nodeId: "n1" }, { durationMs: 5, fallbackToDesktop: true, nodeId: "n1" }],
  ])("task: %s", (_name, raw, expected) => {
    const task = readTasks([raw])[0]!;
    for (const [field, value] of Object.entries(expected)) {
      if (value === undefined) expect(task).not.toHaveProperty(field);
      else expect(task).toHaveProperty(field, value);
    }
  });

  test("a list that is no array reads as empty", () => {
    expect(readTasks({ 0: { id: "t" } })).toEqual([]);
    expect(readArtifacts(undefined)).toEqual([]);
    expect(readDecisions("none")).toEqual([]);
  });

  test("a summary keeps its readable parts and zero for unreadable counts", () => {
    const summary = readSummary({
      onlineNodes: 2,
      totalNodes: "3",
      queueDepth: null,
      trend: [{ hour: "10:00", completed: 1, failed: 0, fallback: 0 }, null],
      taskTypeBreakdown: "none",
      recentAlerts: [{ id: "a1", level: 3, message: "ok", at: "10:00" }, 7],
    });
    expect(summary).toMatchObject({ onlineNodes: 2, totalNodes: 0, queueDepth: 0, taskTypeBreakdown: [] });
    expect(summary.trend).toHaveLength(1);
    expect(summary.recentAlerts).toEqual([{ id: "a1", level: "3", message: "ok", at: "10:00" }]);
    expect(readSummary(null).onlineNodes).toBe(0);
  });

  test("a decision always has a candidate list of objects and a weights object", () => {
    const [decision] = readDecisions([{ id: "d1", pickReason: "top-score", decidedAt: "x", candidates: [null, { node_id: "n" }] }]);
    expect(decision?.candidates).toEqual([{ node_id: "n" }]);
    expect(decision?.weightsSnapshot).toEqual({});
  });
});
