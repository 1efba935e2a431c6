const MISSING = "—";

/** Execution time as the queue and the detail drawer show it: 999ms, 1.0s, 2m5s. */
export function formatDuration(ms: number | null | undefined): string {
  if (ms == null || !Number.isFinite(ms)) return MISSING;
  if (ms < 1_000) return `${Math.round(ms)}ms`;
  if (ms < 60_000) return `${(ms / 1_000).toFixed(1)}s`;
  const minutes = Math.floor(ms / 60_000);
  const seconds = Math.floor((ms - minutes * 60_000) / 1_000);
  return `${minutes}m${seconds}s`;
}

/** Milliseconds between two time stamps, or undefined when either is missing or unreadable. */
export function millisBetween(from: string | undefined, to: string | undefined): number | undefined {
  const start = parseTime(from);
  const end = parseTime(to);
  return start === undefined || end === undefined ? undefined : end - start;
}

/** A server time stamp as epoch milliseconds; undefined for missing or unparseable text. */
export function parseTime(stamp: string | undefined | null): number | undefined {
  if (!stamp) return undefined;
  const ms = Date.parse(stamp);
  return Number.isNaN(ms) ? undefined : ms;
}
