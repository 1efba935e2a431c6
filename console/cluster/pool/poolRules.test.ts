import { describe, expect, it } from "vitest";
import type { NodePool } from "../api/types";
import {
  barSegments,
  capacitySubtitle,
  EMPTY_TOTALS,
  filterWords,
  nodeMatches,
  noInstancesText,
  pressureChip,
  progressView,
  sameNodeRow,
  selfReduction,
  sparklineGeometry,
  utilisation,
} from "./poolRules";

const pool = (patch: Partial<NodePool>): NodePool => ({
  nodeId: "n1",
  nodeName: "edge-1",
  region: "us-west-2",
  status: "online",
  live: true,
  activeTasks: 0,
  currentInstances: 0,
  effectiveMax: 8,
  declaredMax: 8,
  breakdown: { busy: 0, ready: 0, starting: 0, crashed: 0, reaping: 0 },
  ...patch,
});

describe("utilisation", () => {
  it.each([
    [0, 0, 0, "success"],
    [41, 50, 82, "danger"],
    [26, 50, 52, "warning"],
    [25, 50, 50, "success"],
    [40, 50, 80, "warning"],
    [1, 3, 33, "success"],
  ])("%d of %d reads %d%% in %s", (active, effective, percent, tone) => {
    expect(utilisation(active, effective)).toEqual({ percent, tone });
  });
});

describe("pressure chip (first rule that holds)", () => {
  it.each([
    [{ effectiveMax: 6, declaredMax: 8, systemLoad: 0.99, memPressure: 0.99 }, { tone: "warning", text: "自降中 6/8" }],
    [{ systemLoad: 0.95, memPressure: 0.2 }, { tone: "danger", text: "压力高 load=0.95 mem=20%" }],
    [{ systemLoad: 0.3, memPressure: 0.86 }, { tone: "danger", text: "压力高 load=0.30 mem=86%" }],
    [{ systemLoad: 0.5, memPressure: 0.85 }, { tone: "warning", text: "压力中等" }],
    [{ systemLoad: 0.71 }, { tone: "warning", text: "压力中等" }],
    [{ systemLoad: 0.7, memPressure: 0.7 }, undefined],
    [{}, undefined],
  ])("%j", (patch, chip) => {
    expect(pressureChip(pool(patch), patch)).toEqual(chip);
  });
});

describe("capacity panel", () => {
  it("sums what shrunk nodes lack", () => {
    const nodes = [pool({ effectiveMax: 6, declaredMax: 8 }), pool({}), pool({ effectiveMax: 5, declaredMax: 6 })];
    expect(selfReduction(nodes)).toEqual({ nodes: 2, instances: 3 });
  });

  it("subtitle", () => {
    expect(capacitySubtitle(EMPTY_TOTALS)).toBe("尚无节点上报容量");
    expect(capacitySubtitle({ ...EMPTY_TOTALS, active: 3, current: 5, effective: 14, declared: 16 })).toBe(
      "3 实例正在跑任务 · 5 当前已 spawn / 14 实时承载 / 16 配置上限",
    );
  });
});

describe("stacked bar", () => {
  const breakdown = { busy: 3, ready: 1, starting: 0, crashed: 0, reaping: 0 };
  it("fills three quarters amber and one quarter green", () => {
    expect(barSegments(breakdown, 4).map((s) => [s.key, s.percent])).toEqual([
      ["busy", 75],
      ["ready", 25],
    ]);
  });
  it("divides by at least 1, so segments can overflow and get clipped", () => {
    expect(barSegments({ ...breakdown, ready: 0, busy: 1 }, 0).map((s) => s.percent)).toEqual([100]);
    expect(barSegments(breakdown, 0)[0]!.percent).toBe(300);
  });
  it("keeps the order busy, ready, starting, reaping, crashed", () => {
    expect(barSegments({ busy: 1, ready: 1, starting: 1, crashed: 1, reaping: 1 }, 5).map((s) => s.key)).toEqual([
      "busy",
      "ready",
      "starting",
      "reaping",
      "crashed",
    ]);
  });
});

describe("instance progress", () => {
  const progress = { taskType: "asin_detail", startedAt: 1_000, updatedAt: 13_300, url: "https://x", netRequests: 0 };
  it.each([
    ["acquired", "已分配", "primary", 10],
    ["navigating", "导航中", "primary", 35],
    ["loading", "加载中", "primary", 60],
    ["extracting", "抽取中", "primary", 85],
    ["done", "完成", "success", 100],
    ["failed", "失败", "danger", 100],
    ["queued", "queued", "primary", 0],
  ])("%s", (phase, label, tone, percent) => {
    expect(progressView({ ...progress, phase })).toEqual({ label, tone, percent, elapsed: "·12.3s" });
  });
});

describe("sparkline", () => {
  it("needs two samples", () => {
    expect(sparklineGeometry([])).toBeUndefined();
    expect(sparklineGeometry([{ active: 1, effective: 2, declared: 3 }])).toBeUndefined();
  });
  it("scales to the largest value and spreads the samples over the width", () => {
    const g = sparklineGeometry([
      { active: 0, effective: 4, declared: 6 },
      { active: 3, effective: 6, declared: 6 },
      { active: 6, effective: 6, declared: 6 },
    ])!;
    expect(g.active).toBe("M0.00,30.00 L50.00,15.00 L100.00,0.00");
    expect(g.effective).toBe("M0.00,10.00 L50.00,0.00 L100.00,0.00");
    expect(g.last).toEqual({ x: 100, y: 0 });
    expect(g.label).toBe("6/6/6");
  });
  it("keeps an all-zero history on the baseline", () => {
    const g = sparklineGeometry([
      { active: 0, effective: 0, declared: 0 },
      { active: 0, effective: 0, declared: 0 },
    ])!;
    expect(g.declared).toBe("M0.00,30.00 L100.00,30.00");
  });
});

describe("node without instance rows", () => {
  it.each([
    [{ live: true, currentInstances: 0, minInstances: 1 }, "lazy 池待激活", "档 3 lazy 池:current=0(min=1),首个任务 acquire 时按需 spawn"],
    [{ live: true, currentInstances: 0 }, "lazy 池待激活", "档 3 lazy 池:current=0(min=?),首个任务 acquire 时按需 spawn"],
    [{ live: true, currentInstances: 2 }, "该节点无实例", "节点 agent 未上报实例明细"],
    [
      { live: false, activeTasks: 2, effectiveMax: 6, declaredMax: 8 },
      "agent 不可达 — 仅显示估算",
      "节点 edge-1 的 agent /instances 拉取失败,declared=8 / effective=6 / 活跃 2(DB 估算)",
    ],
  ])("%j", (patch, title, description) => {
    expect(noInstancesText(pool(patch))).toEqual({ title, description });
  });
});

describe("whether a node's row changed", () => {
  const record = pool({ currentInstances: 2 });
  const calm = { systemLoad: 0.2, memPressure: 0.3 };
  it.each([
    ["load and memory moved, no chip either way", { systemLoad: 0.4, memPressure: 0.5 }, true],
    ["load crossed into the high chip", { systemLoad: 0.95 }, false],
    ["load crossed into the moderate chip", { systemLoad: 0.75 }, false],
  ])("%s", (_what, load, same) => {
    expect(sameNodeRow(record, calm, record, load)).toBe(same);
  });
  it("compares the high chip's figures", () => {
    const high = { systemLoad: 0.95, memPressure: 0.2 };
    expect(sameNodeRow(record, high, record, { ...high, memPressure: 0.201 })).toBe(true);
    expect(sameNodeRow(record, high, record, { ...high, systemLoad: 0.97 })).toBe(false);
  });
  it("counts a new record as a change, the cache keeping unchanged ones identical", () => {
    expect(sameNodeRow(record, calm, { ...record, activeTasks: 1 }, calm)).toBe(false);
  });
});

describe("node filter", () => {
  const node = pool({ nodeName: "edge-apne1-04", nodeId: "node-8bc5", region: "ap-northeast-1", instanceType: "m6i.xlarge" });
  it.each([
    ["", true],
    ["APNE1", true],
    ["ap-northeast m6i", true],
    ["8bc5", true],
    ["apne1 us-east", false],
  ])("%j", (filter, matches) => {
    expect(nodeMatches(node, filterWords(filter))).toBe(matches);
  });
});
