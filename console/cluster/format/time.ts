import { parseTime } from "./duration";

const MISSING = "—";

// What Date#toLocaleString("zh-CN", { hour12: false }) writes, made once: that call builds a new
// formatter each time, which costs a table of a thousand rows tens of milliseconds.
let absoluteFormat: Intl.DateTimeFormat | undefined;

/** Local date and time in the zh-CN convention with a 24-hour clock. */
export function formatAbsoluteTime(stamp: string | undefined | null): string {
  const ms = parseTime(stamp);
  if (ms === undefined) return MISSING;
  absoluteFormat ??= new Intl.DateTimeFormat("zh-CN", {
    year: "numeric",
    month: "numeric",
    day: "numeric",
    hour: "numeric",
    minute: "numeric",
    second: "numeric",
    hour12: false,
  });
  return absoluteFormat.format(ms);
}

/** Local wall-clock time HH:MM:SS, or the given placeholder when there is no time. */
export function formatClock(stamp: string | undefined | null, placeholder = MISSING): string {
  const ms = parseTime(stamp);
  if (ms === undefined) return placeholder;
  const d = new Date(ms);
  return [d.getHours(), d.getMinutes(), d.getSeconds()].map((n) => String(n).padStart(2, "0")).join(":");
}

/** How long ago, in whole units cut down: 59 秒前, 3 分钟前, 23 小时前, 2 天前. */
export function formatRelativeTime(stamp: string | undefined | null, now: number = Date.now()): string {
  const ms = parseTime(stamp);
  if (ms === undefined) return MISSING;
  // A clock slightly ahead of ours must not read as negative time.
  const seconds = Math.max(0, Math.floor((now - ms) / 1_000));
  if (seconds < 60) return `${seconds} 秒前`;
  if (seconds < 3_600) return `${Math.floor(seconds / 60)} 分钟前`;
  if (seconds < 86_400) return `${Math.floor(seconds / 3_600)} 小时前`;
  return `${Math.floor(seconds / 86_400)} 天前`;
}
