import { describe, expect, it } from "vitest";
import { shareRecordsById } from "./shareRecordsById";

interface Node {
  id: string;
  status: string;
  tags?: string[];
}
const idOf = (node: Node) => node.id;
// Each fetch parses fresh objects: copies stand in for the next answer.
const fetched = (...nodes: Node[]) => nodes.map((node) => structuredClone(node));

describe("shareRecordsById", () => {
  it("keeps unchanged records across a reordering and an insertion, and takes changed ones", () => {
    const a: Node = { id: "a", status: "online", tags: ["x"] };
    const b = { id: "b", status: "online" };
    const c = { id: "c", status: "offline" };
    const next = fetched({ id: "new", status: "online" }, c, { ...a, status: "draining" }, b);

    const shared = shareRecordsById<Node>([a, b, c], next, idOf);

    expect(shared).toEqual(next);
    expect(shared[1]).toBe(c);
    expect(shared[3]).toBe(b);
    expect(shared[2]).not.toBe(a);
    // A changed record still shares its unchanged parts.
    expect(shared[2]!.tags).toBe(a.tags);
  });

  it("gives back the previous list when nothing changed, and a new one when only the order did", () => {
    const list = [
      { id: "a", status: "online" },
      { id: "b", status: "offline" },
    ];
    expect(shareRecordsById(list, fetched(...list), idOf)).toBe(list);
    const reordered = shareRecordsById(list, fetched(list[1]!, list[0]!), idOf);
    expect(reordered).not.toBe(list);
    expect(reordered).toEqual([list[1], list[0]]);
    expect(reordered[0]).toBe(list[1]);
  });

  it("takes the fresh list as it is the first time and drops records that went away", () => {
    const first = fetched({ id: "a", status: "online" });
    expect(shareRecordsById(undefined, first, idOf)).toBe(first);
    expect(shareRecordsById(first, [], idOf)).toEqual([]);
  });
});
