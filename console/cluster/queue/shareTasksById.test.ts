import { describe, expect, it } from "vitest";
import type { TaskRecord } from "../api/types";
import { shareTasksById } from "./shareTasksById";

const task = (id: string, fields: Partial<TaskRecord> = {}): TaskRecord => ({
  id,
  type: "search",
  status: "running",
  createdAt: "2026-03-01T10:00:00Z",
  ...fields,
});
// Each fetch parses fresh objects: copies stand in for the next answer.
const fetched = (...tasks: TaskRecord[]) => ({ tasks: tasks.map((t) => structuredClone(t)) });

describe("shareTasksById", () => {
  it("keeps unchanged records when new tasks push them down, and takes changed ones", () => {
    const a = task("a");
    const b = task("b", { resultData: { schema: "x" } });
    const c = task("c");
    const previous = { tasks: [a, b, c] };
    const next = fetched(task("new"), a, { ...b, status: "completed" }, c);

    const shared = shareTasksById(previous, next);

    expect(shared.tasks).toEqual(next.tasks);
    expect(shared.tasks[0]).toBe(next.tasks[0]);
    expect(shared.tasks[1]).toBe(a);
    expect(shared.tasks[2]).not.toBe(b);
    // A changed record still shares its unchanged parts.
    expect(shared.tasks[2]!.resultData).toBe(b.resultData);
    expect(shared.tasks[3]).toBe(c);
  });

  it("keeps the cached list when the same records come back", () => {
    const previous = { tasks: [task("a"), task("b")] };
    expect(shareTasksById(previous, fetched(...previous.tasks)).tasks).toBe(previous.tasks);
  });

  it.each([
    ["one record dropped", fetched(task("a"))],
    ["the same records in another order", fetched(task("b"), task("a"))],
  ])("gives a new list for %s", (_case, next) => {
    const previous = { tasks: [task("a"), task("b")] };
    const shared = shareTasksById(previous, next);
    expect(shared.tasks).not.toBe(previous.tasks);
    expect(shared.tasks).toEqual(next.tasks);
  });

  it("takes the first answer as it is", () => {
    const next = fetched(task("a"));
    expect(shareTasksById(undefined, next)).toBe(next);
  });
});
