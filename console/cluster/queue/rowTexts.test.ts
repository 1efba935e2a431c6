import { describe, expect, it } from "vitest";
import type { TaskRecord } from "../api/types";
import { accountText, nodeText, orchestrationChip, rowTime } from "./rowTexts";

const task = (fields: Partial<TaskRecord>): TaskRecord => ({
  id: "t-1",
  type: "search",
  status: "running",
  createdAt: "2026-03-01T10:00:00Z",
  ...fields,
});

describe("queue row texts", () => {
  it("takes the latest lifecycle time that is set", () => {
    expect(rowTime(task({ assignedAt: "a", claimedAt: "c" }))).toBe("c");
    expect(rowTime(task({}))).toBe("2026-03-01T10:00:00Z");
  });

  it.each<[Partial<TaskRecord>, string]>([
    [{ accountName: "Alice", accountEmail: "a@x" }, "Alice"],
    [{ accountEmail: "a@x", buyerAccountId: "acct-123456789" }, "a@x"],
    [{ buyerAccountId: "acct-123456789" }, "acct-123"],
    [{}, "匿名"],
  ])("account %j reads %s", (fields, text) => {
    expect(accountText(task(fields)).text).toBe(text);
  });

  it("names an undispatched node in the tooltip", () => {
    expect(nodeText(task({}))).toEqual({ text: "—", tooltip: "节点 (未派发)" });
    expect(nodeText(task({ nodeId: "node-abcdefgh-1", nodeRegion: "us-east" }))).toEqual({
      text: "node-abc",
      tooltip: "节点 (未派发)\nus-east\nnode-abcdefgh-1",
    });
  });

  it("prefers the chain step over the batch", () => {
    expect(orchestrationChip(task({ chainStepKey: "s1", batchId: "b-1" }))?.text).toBe("链 s1");
    expect(orchestrationChip(task({ batchId: "batch-0123456789" }))).toEqual({
      text: "批 batch-01",
      tooltip: "批次 (无名称)\nbatch-0123456789",
    });
    expect(orchestrationChip(task({}))).toBeUndefined();
  });
});
