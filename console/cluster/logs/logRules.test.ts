import { describe, expect, it } from "vitest";
import type { LogEntry } from "../api/types";
import { followReducer, INITIAL_FOLLOW, unseenCount, type FollowAction, type FollowState } from "./followState";
import {
  EMPTY_TAIL,
  exportFileName,
  exportText,
  filterLogLines,
  levelTone,
  markKeyword,
  mergeLogPage,
  NO_FILTERS,
  type LogFilters,
} from "./logRules";

const line = (ts: string, message: string, level = "info", component = "engine"): LogEntry => ({ ts, level, component, message });
const messages = (tail: { lines: readonly { entry: LogEntry }[] }) => tail.lines.map((l) => l.entry.message);

describe("filterLogLines", () => {
  const tail = mergeLogPage(EMPTY_TAIL, [
    line("t1", "navigation Timeout after 30000ms", "WARN", "engine"),
    line("t2", "proxy rotated", "warning", "proxy_client"),
    line("t3", "heartbeat ok", "info", "ws_client"),
    line("t4", "upstream timeout, will retry", "Error", "engine"),
    line("t5", "cookie jar loaded", "debug", "Engine"),
  ]);
  it.each<[string, Partial<LogFilters>, string[]]>([
    ["no filter shows all", {}, ["t1", "t2", "t3", "t4", "t5"]],
    ["warn matches WARN but not warning", { level: "warn" }, ["t1"]],
    ["error matches Error", { level: "error" }, ["t4"]],
    ["component is exact, case included", { component: "engine" }, ["t1", "t4"]],
    ["keyword ignores case both ways", { keyword: "TIMEOUT" }, ["t1", "t4"]],
    ["keyword Timeout matches lower-case timeout", { keyword: "Timeout" }, ["t1", "t4"]],
    ["all three must hold", { level: "error", component: "engine", keyword: "retry" }, ["t4"]],
    ["a keyword matching nothing", { keyword: "no such text" }, []],
  ])("%s", (_, filters, expected) => {
    const shown = filterLogLines(tail.lines, { ...NO_FILTERS, ...filters });
    expect(shown.map((l) => l.entry.ts)).toEqual(expected);
  });

  it("counts 3 of 200 received lines", () => {
    const page = Array.from({ length: 200 }, (_, i) => line(`t${i}`, i % 70 === 5 ? "lease renewed" : "tick"));
    const kept = mergeLogPage(EMPTY_TAIL, page);
    expect(`${filterLogLines(kept.lines, { ...NO_FILTERS, keyword: "lease" }).length} / ${kept.lines.length} 条(筛选后)`).toBe(
      "3 / 200 条(筛选后)",
    );
  });
});

describe("mergeLogPage", () => {
  it("keeps lines that fell out of the latest page and adds only new ones", () => {
    const first = mergeLogPage(EMPTY_TAIL, [line("1", "a"), line("2", "b"), line("3", "c")]);
    const second = mergeLogPage(first, [line("2", "b"), line("3", "c"), line("4", "d")]);
    expect(messages(second)).toEqual(["a", "b", "c", "d"]);
    expect(second.lines.map((l) => l.seq)).toEqual([0, 1, 2, 3]);
    // An unchanged page leaves the tail as it was (same object: nothing re-renders).
    expect(mergeLogPage(second, [line("3", "c"), line("4", "d")])).toBe(second);
  });

  it.each<[string, LogEntry[], LogEntry[], string[]]>([
    ["same text at another time is a new line", [line("1", "x")], [line("2", "x")], ["x", "x"]],
    ["same time and text from another component is a new line", [line("1", "x")], [line("1", "x", "info", "ws_client")], ["x", "x"]],
    ["a level change alone is not a new line", [line("1", "x")], [line("1", "x", "error")], ["x"]],
    ["two identical lines in one page are both kept, once", [line("1", "x"), line("1", "x")], [line("1", "x"), line("1", "x")], ["x", "x"]],
    ["a third identical copy is added", [line("1", "x"), line("1", "x")], [line("1", "x"), line("1", "x"), line("1", "x")], ["x", "x", "x"]],
  ])("%s", (_, page1, page2, expected) => {
    expect(messages(mergeLogPage(mergeLogPage(EMPTY_TAIL, page1), page2))).toEqual(expected);
  });

  it("drops the oldest lines beyond the cap and forgets them for de-duplication", () => {
    let tail = mergeLogPage(EMPTY_TAIL, [line("1", "a"), line("2", "b"), line("3", "c")], 3);
    tail = mergeLogPage(tail, [line("3", "c"), line("4", "d"), line("5", "e")], 3);
    expect(messages(tail)).toEqual(["c", "d", "e"]);
    // "a" was dropped, so seeing it again keeps it again, as the newest line.
    tail = mergeLogPage(tail, [line("1", "a")], 3);
    expect(messages(tail)).toEqual(["d", "e", "a"]);
  });

  it("holds at most 5,000 lines by default", () => {
    let tail = EMPTY_TAIL;
    for (let page = 0; page < 30; page++) {
      tail = mergeLogPage(tail, Array.from({ length: 200 }, (_, i) => line(String(page * 200 + i), "m")));
    }
    expect(tail.lines).toHaveLength(5_000);
    expect(tail.lines[0]!.entry.ts).toBe("1000");
    expect(tail.copies.size).toBe(5_000);
  });
});

describe("export", () => {
  it("writes one line per shown line in the export format", () => {
    const tail = mergeLogPage(EMPTY_TAIL, [
      line("2025-03-01T08:15:30Z", "navigation timeout", "error", "engine"),
      line("2025-03-01T08:15:31Z", "rotated exit 日本", "Warning", "proxy_client"),
    ]);
    expect(exportText(tail.lines)).toBe(
      "[2025-03-01T08:15:30Z] [ERROR] [engine] navigation timeout\n[2025-03-01T08:15:31Z] [WARNING] [proxy_client] rotated exit 日本",
    );
  });

  it.each([
    ["edge-07", "2025-03-01T08:15:30.123Z", "cluster-node-edge-07-logs-2025-03-01T08-15-30.txt"],
    ["node-1a", "2026-12-31T23:59:59.999Z", "cluster-node-node-1a-logs-2026-12-31T23-59-59.txt"],
  ])("names the file for node %s at %s in UTC", (nodeId, at, name) => {
    expect(exportFileName(nodeId, new Date(at))).toBe(name);
  });
});

describe("levelTone and markKeyword", () => {
  it.each([
    ["info", "default"],
    ["WARN", "warning"],
    ["warning", "warning"],
    ["Error", "danger"],
    ["debug", "success"],
    ["trace", "default"],
  ])("level %s is %s", (level, tone) => {
    expect(levelTone(level)).toBe(tone);
  });

  it.each([
    ["Navigation TIMEOUT; timeout again", "timeout", "Navigation [TIMEOUT]; [timeout] again"],
    ["no match here", "xyz", "no match here"],
    ["aaaa", "aa", "[aa][aa]"],
    ["anything", "", "anything"],
  ])("marks %j for %j", (message, keyword, marked) => {
    const text = markKeyword(message, keyword)
      .map((part) => (part.match ? `[${part.text}]` : part.text))
      .join("");
    expect(text).toBe(marked);
  });
});

describe("follow mode", () => {
  const run = (actions: FollowAction[], from: FollowState = INITIAL_FOLLOW) => actions.reduce(followReducer, from);

  it.each<[string, FollowAction[], FollowState]>([
    ["following tracks the newest line", [{ type: "linesArrived", newestSeq: 9 }], { following: true, seenThrough: 9 }],
    [
      "scrolling up pauses; new lines are not marked seen",
      [{ type: "linesArrived", newestSeq: 9 }, { type: "leftBottom" }, { type: "linesArrived", newestSeq: 20 }],
      { following: false, seenThrough: 9 },
    ],
    [
      "the pause control does the same",
      [{ type: "linesArrived", newestSeq: 4 }, { type: "pause" }, { type: "linesArrived", newestSeq: 6 }],
      { following: false, seenThrough: 4 },
    ],
    [
      "resuming (button, End key) follows and marks all seen",
      [{ type: "pause" }, { type: "resume", newestSeq: 30 }],
      { following: true, seenThrough: 30 },
    ],
    [
      "scrolling back down to the newest line resumes",
      [{ type: "leftBottom" }, { type: "reachedBottom", newestSeq: 12 }],
      { following: true, seenThrough: 12 },
    ],
    ["another node starts afresh", [{ type: "linesArrived", newestSeq: 40 }, { type: "pause" }, { type: "reset" }], INITIAL_FOLLOW],
  ])("%s", (_, actions, expected) => {
    expect(run(actions)).toEqual(expected);
  });

  it("counts the shown lines that arrived after the newest seen one", () => {
    const tail = mergeLogPage(EMPTY_TAIL, [line("1", "a"), line("2", "b"), line("3", "c"), line("4", "d")]);
    const onlySome = tail.lines.filter((l) => l.entry.message !== "c");
    expect([-1, 0, 1, 2, 3].map((seen) => unseenCount(onlySome, seen))).toEqual([3, 2, 1, 1, 0]);
  });
});
