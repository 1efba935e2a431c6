// The logs console's rules: what a line is kept as, which lines the filters let through,
// how lines are exported, and how a keyword is marked in a message.
import type { Tone } from "../../frame/ui";
import type { LogEntry } from "../api/types";

/** The levels and agent components offered as filters, in display order. */
export const LOG_LEVELS = ["info", "warn", "error", "debug"] as const;
export const LOG_COMPONENTS = ["ws_client", "engine", "cookie_injector", "proxy_client", "collectors"] as const;

/** How many lines the view keeps for one node; the oldest go first. */
export const KEPT_LINES_CAP = 5_000;

/** A received line as the view keeps it, with what filtering needs worked out once. */
export interface KeptLine {
  /** Arrival order since the node was chosen; increasing, never reused. */
  seq: number;
  /** Time stamp, component and text: what makes two lines the same line. */
  identity: string;
  entry: LogEntry;
  levelLower: string;
  messageLower: string;
}

export interface LogTail {
  lines: readonly KeptLine[];
  /** Kept copies per identity (time stamp, component, text). */
  copies: ReadonlyMap<string, number>;
  nextSeq: number;
}

export const EMPTY_TAIL: LogTail = { lines: [], copies: new Map(), nextSeq: 0 };

const identityOf = (entry: LogEntry) => `${entry.ts}\u0000${entry.component}\u0000${entry.message}`;

/**
 * Adds a freshly read page to the kept tail. A line counts as seen when the tail already
 * holds it (same time stamp, component and text); identical lines within one page are kept
 * as often as the page has them. Beyond `cap`, the oldest lines are dropped.
 */
export function mergeLogPage(tail: LogTail, page: readonly LogEntry[], cap = KEPT_LINES_CAP): LogTail {
  const inPage = new Map<string, number>();
  const added: KeptLine[] = [];
  let nextSeq = tail.nextSeq;
  for (const entry of page) {
    const key = identityOf(entry);
    const seen = (inPage.get(key) ?? 0) + 1;
    inPage.set(key, seen);
    if (seen <= (tail.copies.get(key) ?? 0)) continue;
    added.push({
      seq: nextSeq++,
      identity: key,
      entry,
      levelLower: String(entry.level ?? "").toLowerCase(),
      messageLower: String(entry.message ?? "").toLowerCase(),
    });
  }
  if (added.length === 0) return tail;

  const copies = new Map(tail.copies);
  for (const line of added) copies.set(line.identity, (copies.get(line.identity) ?? 0) + 1);
  let lines = [...tail.lines, ...added];
  if (lines.length > cap) {
    const dropped = lines.slice(0, lines.length - cap);
    lines = lines.slice(lines.length - cap);
    for (const line of dropped) {
      const left = (copies.get(line.identity) ?? 1) - 1;
      if (left > 0) copies.set(line.identity, left);
      else copies.delete(line.identity);
    }
  }
  return { lines, copies, nextSeq };
}

export interface LogFilters {
  /** A lower-case level, or empty for all. */
  level: string;
  /** A component compared exactly, or empty for all. */
  component: string;
  keyword: string;
}

export const NO_FILTERS: LogFilters = { level: "", component: "", keyword: "" };

/** The lines the filters let through, in the order received. */
export function filterLogLines(lines: readonly KeptLine[], filters: LogFilters): readonly KeptLine[] {
  const keyword = filters.keyword.toLowerCase();
  if (!filters.level && !filters.component && !keyword) return lines;
  return lines.filter(
    (line) =>
      (!filters.level || line.levelLower === filters.level) &&
      (!filters.component || line.entry.component === filters.component) &&
      (!keyword || line.messageLower.includes(keyword)),
  );
}

/** Chip colour of a level, by its lower-case form. */
export function levelTone(level: string): Tone {
  switch (level.toLowerCase()) {
    case "warn":
    case "warning":
      return "warning";
    case "error":
      return "danger";
    case "debug":
      return "success";
    default:
      return "default";
  }
}

/** One line as it is exported and copied: [ts] [LEVEL] [component] message. */
export function logLineText(entry: LogEntry): string {
  return `[${entry.ts}] [${String(entry.level ?? "").toUpperCase()}] [${entry.component}] ${entry.message}`;
}

export function exportText(lines: readonly KeptLine[]): string {
  return lines.map((line) => logLineText(line.entry)).join("\n");
}

/** cluster-node-{id}-logs-2025-03-01T08-15-30.txt, the time in UTC. */
export function exportFileName(nodeId: string, now: Date): string {
  const stamp = now.toISOString().slice(0, 19).replaceAll(":", "-");
  return `cluster-node-${nodeId}-logs-${stamp}.txt`;
}

export interface MessagePart {
  text: string;
  match: boolean;
}

/** A message cut into the stretches that match the keyword (ignoring case) and those that do not. */
export function markKeyword(message: string, keyword: string): MessagePart[] {
  if (!keyword) return [{ text: message, match: false }];
  const lowerMessage = message.toLowerCase();
  const lowerKeyword = keyword.toLowerCase();
  // Lower-casing can change the length of a few letters; then positions would not line up.
  if (lowerMessage.length !== message.length || lowerKeyword.length !== keyword.length) {
    return [{ text: message, match: false }];
  }
  const parts: MessagePart[] = [];
  let from = 0;
  for (let at = lowerMessage.indexOf(lowerKeyword); at !== -1; at = lowerMessage.indexOf(lowerKeyword, from)) {
    if (at > from) parts.push({ text: message.slice(from, at), match: false });
    parts.push({ text: message.slice(at, at + keyword.length), match: true });
    from = at + keyword.length;
  }
  if (from < message.length) parts.push({ text: message.slice(from), match: false });
  return parts;
}
