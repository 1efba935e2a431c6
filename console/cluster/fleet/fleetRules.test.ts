import { describe, expect, it } from "vitest";
import { advancedFieldError, buildCreateBody, canCreate, INITIAL_FIELDS, parseCount } from "./createVmForm";
import { addNodeEnrolLine, fleetEnrolToast } from "./enrolResultText";
import { specSizeLine, specSourceChip } from "./SpecPreviewBox";

describe("creation form", () => {
  it.each([
    ["1", 1],
    ["7", 7],
    ["20", 20],
    ["35", 20],
    ["50", 20],
    ["0", 0],
    ["-3", -3],
    ["abc", 0],
    ["", 0],
    ["1e3", 0],
    ["7.9", 0],
    ["3abc", 0],
    [" 4 ", 4],
  ])("count %j is used as %d", (text, count) => {
    expect(parseCount(text)).toBe(count);
  });

  const filled = { ...INITIAL_FIELDS, credentialId: "cred-1", region: "  cn-hangzhou ", count: "50" };

  it("sends the trimmed region, the capped count and none of the blank optional keys", () => {
    expect(buildCreateBody(filled)).toEqual({ credentialId: "cred-1", region: "cn-hangzhou", count: 20 });
  });

  it("sends filled optional fields as numbers and the trimmed machine type", () => {
    const body = buildCreateBody({ ...filled, instanceSpec: " t3.large ", capacity: "6", idleReapMs: "300000", targetIdle: " " });
    expect(body).toEqual({ credentialId: "cred-1", region: "cn-hangzhou", count: 20, instanceSpec: "t3.large", capacity: 6, idleReapMs: 300000 });
  });

  it.each([
    [{}, true],
    [{ credentialId: "" }, false],
    [{ region: "   " }, false],
    [{ count: "0" }, false],
    [{ count: "abc" }, false],
    [{ count: "1e3" }, false],
    [{ minInstances: "2000" }, false],
    [{ capacity: "64", minInstances: "64", targetIdle: "0", idleReapMs: "86400000" }, true],
    [{ idleReapMs: "-1" }, false],
    [{ region: "a".repeat(33) }, false],
    [{ region: "CN Hangzhou" }, false],
    [{ instanceSpec: "t3.large; reboot" }, false],
    [{ instanceSpec: "x".repeat(65) }, false],
  ])("with %j creation allowed: %s", (patch, allowed) => {
    expect(canCreate({ ...filled, ...patch })).toBe(allowed);
  });
});

describe("pool overrides", () => {
  it.each([
    ["minInstances", "2000", "不能大于 64"],
    ["capacity", "0", "不能小于 1"],
    ["targetIdle", "2.5", "须为整数"],
    ["idleReapMs", "", undefined],
    ["capacity", "8", undefined],
  ] as const)("%s %j: %s", (key, text, message) => {
    expect(advancedFieldError(key, text)).toBe(message);
  });
});

describe("bulk enrolment texts", () => {
  const mixed = { enrolled: 2, failed: [{ error: "A" }, { error: "A" }, { error: "B" }] };
  const clean = { enrolled: 3, failed: [] };

  it("fleet toast", () => {
    expect(fleetEnrolToast(mixed)).toEqual({ failed: true, text: "下发 2 台,失败 3:A;B" });
    expect(fleetEnrolToast(clean)).toEqual({ failed: false, text: "已下发部署 3 台" });
  });

  it("add-node dialog line", () => {
    expect(addNodeEnrolLine(mixed)).toEqual({ failed: true, text: "已下发 2 台,失败 3 —— A;B" });
    expect(addNodeEnrolLine(clean)).toEqual({ failed: false, text: "已下发部署 3 台 —— 部署完成后自动出现在节点列表" });
  });

  it("reads an answer without a failure list as all enrolled", () => {
    expect(fleetEnrolToast({ enrolled: 1 } as never)).toEqual({ failed: false, text: "已下发部署 1 台" });
  });
});

describe("pool sizing preview", () => {
  it.each([
    ["table", "硬编码表命中", "success"],
    ["adapter", "云 API 查得", "primary"],
    ["fallback", "兜底保守值", "warning"],
    ["", "兜底保守值", "warning"],
  ])("source %j shows %s", (source, label, tone) => {
    expect(specSourceChip(source)).toEqual({ label, tone });
  });

  const limits = { source: "table", max: 6, min: 1, targetIdle: 1, idleReapMs: 300_000 };
  it.each([
    [{ vcpu: 2, memGb: 8 }, "规格:2 vCPU / 8 GB · idle reap 300s"],
    [{ vcpu: 4 }, "规格:4 vCPU / ? GB · idle reap 300s"],
    [{ memGb: 16, idleReapMs: 90_400 }, "规格:? vCPU / 16 GB · idle reap 90s"],
    [{}, undefined],
  ])("size %j reads %j", (patch, line) => {
    expect(specSizeLine({ ...limits, ...patch })).toBe(line);
  });
});
