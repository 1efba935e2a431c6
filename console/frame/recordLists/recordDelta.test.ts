import { describe, expect, it } from "vitest";
import { applyRecordDelta, RecordDiffer, type RecordListShape } from "./recordDelta";

interface Machine {
  id: string;
  status: string;
  load?: number;
  tags: string[];
  node?: { name: string };
}

const machine = (id: string, patch: Partial<Machine> = {}): Machine => ({ id, status: "running", load: 1, tags: ["a"], node: { name: id }, ...patch });
const WRAPPED: RecordListShape = { field: "machines", idKey: "id" };
const answer = (...machines: Machine[]) => JSON.stringify({ machines, total: machines.length });

/** Decodes answers in turn as the page would, each applied to the list the one before made. */
function session(shape: RecordListShape = WRAPPED) {
  const differ = new RecordDiffer(shape);
  let list: Machine[] | undefined;
  let seq: number | null = null;
  return {
    read(text: string, base: number | null = seq) {
      const delta = differ.decode(text, base);
      list = applyRecordDelta<Machine>(base === seq ? list : undefined, delta, shape);
      seq = delta.seq;
      return { delta, list };
    },
  };
}

describe("list answers decoded against the previous one", () => {
  it("sends plain-value changes as patches and nested ones as records, and the merged list equals the answer", () => {
    const machines = session();
    const first = machines.read(answer(machine("a"), machine("b"), machine("c"), machine("d"))).list;
    const next = [machine("a"), machine("b", { status: "stopped", load: undefined }), machine("c", { tags: ["a", "b"] }), machine("d", { load: 7 })];
    const { delta, list } = machines.read(answer(...next));
    expect(delta.full).toBe(false);
    expect(delta.order).toBeNull();
    expect(delta.patches.map(({ key, at, values }) => [key, [...at], values])).toEqual([
      ["status", [1], ["stopped"]],
      ["load", [1, 3], [undefined, 7]],
    ]);
    expect([...delta.changedAt]).toEqual([2]);
    expect(list).toEqual(next);
    expect("load" in list[1]!).toBe(false);
    expect(list[0]).toBe(first[0]);
    expect(first[3]!.load).toBe(1);
    // Inside a changed record, what did not change stays too.
    expect(list[1]!.tags).toBe(first[1]!.tags);
    expect(list[2]!.node).toBe(first[2]!.node);
  });

  it("keeps the very list when nothing changed", () => {
    const machines = session();
    const first = machines.read(answer(machine("a"), machine("b"))).list;
    const { delta, list } = machines.read(answer(machine("a"), machine("b")));
    expect(delta.changedAt).toHaveLength(0);
    expect(delta.patches).toHaveLength(0);
    expect(list).toBe(first);
  });

  it("follows records that join, leave or move", () => {
    const machines = session();
    const first = machines.read(answer(machine("a"), machine("b"), machine("c"))).list;
    const { delta, list } = machines.read(answer(machine("c"), machine("new"), machine("a", { load: 3 })));
    expect(delta.order).toEqual(["c", "new", "a"]);
    expect([...delta.changedAt]).toEqual([1]);
    expect(list).toEqual([machine("c"), machine("new"), machine("a", { load: 3 })]);
    expect(list[0]).toBe(first[2]);
  });

  it("decodes in full against an answer it no longer holds, still sharing the page's records by id", () => {
    const machines = session();
    const first = machines.read(answer(machine("a"), machine("b"))).list;
    machines.read(answer(machine("a", { load: 2 }), machine("b")));
    // The page's copy is the first answer, but the differ has moved on: it must not patch against it.
    const { delta, list } = machines.read(answer(machine("a", { load: 5 }), machine("b")), 1_000_000);
    expect(delta.full).toBe(true);
    expect(delta.changedAt).toHaveLength(2);
    expect(list).toEqual([machine("a", { load: 5 }), machine("b")]);
    const shared = applyRecordDelta<Machine>(first, delta, WRAPPED);
    expect(shared[1]).toBe(first[1]);
  });

  it("sends answers that name an id twice whole", () => {
    const machines = session();
    machines.read(answer(machine("a", { load: 1 }), machine("a", { load: 2, status: "stopped" })));
    const next = [machine("a", { load: 2 }), machine("a", { load: 2, status: "stopped" })];
    const { delta, list } = machines.read(answer(...next));
    expect(delta.full).toBe(true);
    expect(list).toEqual(next);
  });

  it.each([
    ["an answer that is the list", { field: null, idKey: "id" }, JSON.stringify([machine("a")]), ["a"]],
    ["an answer without the field", WRAPPED, JSON.stringify({ total: 0 }), []],
    ["an answer whose field is not a list", WRAPPED, JSON.stringify({ machines: "none" }), []],
    ["a bare answer that is not a list", { field: null, idKey: "id" }, "null", []],
  ] as const)("reads %s", (_name, shape, text, ids) => {
    expect(session(shape).read(text).list.map((record) => record.id)).toEqual(ids);
  });

  it("rejects an answer that is not JSON", () => {
    expect(() => new RecordDiffer(WRAPPED).decode("<html>", null)).toThrow();
  });
});
