import { describe, expect, it } from "vitest";
import { formatDuration, millisBetween } from "./duration";
import { formatSize } from "./size";
import { formatAbsoluteTime, formatClock, formatRelativeTime } from "./time";

describe("formatDuration", () => {
  it.each([
    [undefined, "—"],
    [0, "0ms"],
    [999, "999ms"],
    [1_000, "1.0s"],
    [2_500, "2.5s"],
    [59_999, "60.0s"],
    [60_000, "1m0s"],
    [125_000, "2m5s"],
    [3_725_999, "62m5s"],
  ])("%s ms reads %s", (ms, text) => {
    expect(formatDuration(ms)).toBe(text);
  });

  it("measures between two stamps and gives up when one is missing or unreadable", () => {
    expect(millisBetween("2026-01-01T10:00:00Z", "2026-01-01T10:00:02.5Z")).toBe(2_500);
    expect(millisBetween("2026-01-01T10:00:00Z", undefined)).toBeUndefined();
    expect(millisBetween("not a time", "2026-01-01T10:00:00Z")).toBeUndefined();
  });
});

describe("formatSize", () => {
  it.each([
    [undefined, "—"],
    [0, "0 B"],
    [1_023, "1023 B"],
    [1_024, "1.0 KB"],
    [1_536, "1.5 KB"],
    [1_048_575, "1024.0 KB"],
    [1_048_576, "1.0 MB"],
    [1_073_741_824, "1.00 GB"],
  ])("%s bytes read %s", (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe("formatRelativeTime", () => {
  const now = Date.parse("2026-03-01T12:00:00Z");
  it.each([
    ["2026-03-01T11:59:01Z", "59 秒前"],
    ["2026-03-01T11:59:00Z", "1 分钟前"],
    ["2026-03-01T11:00:01Z", "59 分钟前"],
    ["2026-03-01T11:00:00Z", "1 小时前"],
    ["2026-02-28T12:00:01Z", "23 小时前"],
    ["2026-02-28T12:00:00Z", "1 天前"],
    ["2026-03-01T12:00:05Z", "0 秒前"],
    [undefined, "—"],
  ])("%s reads %s", (stamp, text) => {
    expect(formatRelativeTime(stamp, now)).toBe(text);
  });
});

describe("formatClock", () => {
  it("pads each part to two digits on a 24-hour clock", () => {
    const stamp = new Date(2026, 0, 2, 7, 5, 9).toISOString();
    expect(formatClock(stamp)).toBe("07:05:09");
    expect(formatClock(new Date(2026, 0, 2, 23, 0, 0).toISOString())).toBe("23:00:00");
  });

  it("uses the placeholder when there is no usable time", () => {
    expect(formatClock(undefined, "--:--:--")).toBe("--:--:--");
    expect(formatClock("garbage")).toBe("—");
  });
});

describe("formatAbsoluteTime", () => {
  it("writes the local date and a 24-hour time, midnight as 00", () => {
    expect(formatAbsoluteTime(new Date(2026, 2, 1, 0, 5, 9).toISOString())).toBe("2026/3/1 00:05:09");
    expect(formatAbsoluteTime(new Date(2026, 11, 31, 23, 59, 59).toISOString())).toBe("2026/12/31 23:59:59");
  });

  it("writes a dash when there is no usable time", () => {
    expect(formatAbsoluteTime(undefined)).toBe("—");
    expect(formatAbsoluteTime("garbage")).toBe("—");
  });
});
