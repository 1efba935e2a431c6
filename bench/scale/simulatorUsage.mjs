// The simulator's CPU time and resident memory, read from /proc.
import { readFileSync } from "node:fs";

const TICKS_PER_SECOND = 100; // USER_HZ on Linux

export function processUsage(pid) {
  // Fields after the command name (which may hold spaces) start at the state, field 3.
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  const cpuSeconds = (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND; // utime + stime
  const rssKiB = Number(/VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? NaN);
  return { cpuSeconds, rssMiB: rssKiB / 1024 };
}

/** CPU share of one core the simulator used between two readings, and its memory at the second. */
export function usageBetween(before, after, seconds) {
  return { cpuPercent: Math.round(((after.cpuSeconds - before.cpuSeconds) / seconds) * 100), rssMiB: Math.round(after.rssMiB) };
}
