import type { Tone } from "../../frame/ui";
import type { InstanceProgress, PoolBreakdown, PoolTotals, UtilSample } from "../api/types";
import type { NodeLoad, NodeRecord } from "./poolView";

// What the browser-pool view derives from the pool state.

export const EMPTY_TOTALS: PoolTotals = {
  active: 0,
  current: 0,
  effective: 0,
  declared: 0,
  safe: 0,
  ready: 0,
  busy: 0,
  starting: 0,
  crashed: 0,
  reaping: 0,
};

export function capacitySubtitle(t: PoolTotals): string {
  if (t.declared <= 0) return "尚无节点上报容量";
  return `${t.active} 实例正在跑任务 · ${t.current} 当前已 spawn / ${t.effective} 实时承载 / ${t.declared} 配置上限`;
}

/** Utilisation in whole percent of what the nodes can carry now, with its tone. */
export function utilisation(active: number, effective: number): { percent: number; tone: Tone } {
  const percent = effective > 0 ? Math.round((active / effective) * 100) : 0;
  return { percent, tone: percent > 80 ? "danger" : percent > 50 ? "warning" : "success" };
}

/** Nodes carrying less than declared, and by how many instances in all. */
export function selfReduction(nodes: readonly NodeRecord[]): { nodes: number; instances: number } {
  const shrunk = nodes.filter((n) => n.effectiveMax < n.declaredMax);
  return { nodes: shrunk.length, instances: shrunk.reduce((sum, n) => sum + (n.declaredMax - n.effectiveMax), 0) };
}

/** The first pressure rule that holds, or none. */
export function pressureChip(node: NodeRecord, { systemLoad, memPressure }: NodeLoad): { tone: Tone; text: string } | undefined {
  const load = systemLoad ?? 0;
  const mem = memPressure ?? 0;
  if (node.effectiveMax < node.declaredMax) {
    return { tone: "warning", text: `自降中 ${node.effectiveMax}/${node.declaredMax}` };
  }
  if (load > 0.9 || mem > 0.85) {
    return { tone: "danger", text: `压力高 load=${load.toFixed(2)} mem=${(mem * 100).toFixed(0)}%` };
  }
  if (load > 0.7 || mem > 0.7) return { tone: "warning", text: "压力中等" };
  return undefined;
}

export type SegmentKey = keyof PoolBreakdown;

/** Bar order, colours and legend labels of the instance states. */
export const SEGMENTS: readonly { key: SegmentKey; label: string; fill: string }[] = [
  { key: "busy", label: "活跃", fill: "bg-warning" },
  { key: "ready", label: "空闲", fill: "bg-success" },
  { key: "starting", label: "启动中", fill: "bg-default-300" },
  { key: "reaping", label: "回收中", fill: "bg-default-500" },
  { key: "crashed", label: "故障", fill: "bg-danger" },
];

/** Segment widths in percent of max(total, 1); empty segments are left out. */
export function barSegments(breakdown: PoolBreakdown, total: number) {
  const over = Math.max(total, 1);
  return SEGMENTS.filter((s) => (breakdown[s.key] ?? 0) > 0).map((s) => ({
    ...s,
    count: breakdown[s.key],
    percent: (breakdown[s.key] / over) * 100,
  }));
}

const PHASES: Record<string, { label: string; percent: number }> = {
  acquired: { label: "已分配", percent: 10 },
  navigating: { label: "导航中", percent: 35 },
  loading: { label: "加载中", percent: 60 },
  extracting: { label: "抽取中", percent: 85 },
  done: { label: "完成", percent: 100 },
  failed: { label: "失败", percent: 100 },
};

export function progressView(progress: InstanceProgress): { label: string; tone: Tone; percent: number; elapsed: string } {
  const phase = Object.hasOwn(PHASES, progress.phase) ? PHASES[progress.phase] : undefined;
  const tone: Tone = progress.phase === "failed" ? "danger" : progress.phase === "done" ? "success" : "primary";
  return {
    label: phase?.label ?? progress.phase,
    tone,
    percent: phase?.percent ?? 0,
    elapsed: `·${((progress.updatedAt - progress.startedAt) / 1000).toFixed(1)}s`,
  };
}

export interface SparklineGeometry {
  declared: string;
  effective: string;
  active: string;
  last: { x: number; y: number };
  label: string;
}

const WIDTH = 100;
const HEIGHT = 30;

/** Three polylines in a 100 × 30 box, scaled to the largest value seen; needs two samples. */
export function sparklineGeometry(samples: readonly UtilSample[]): SparklineGeometry | undefined {
  const n = samples.length;
  if (n < 2) return undefined;
  const top = Math.max(1, ...samples.flatMap((s) => [s.active, s.effective, s.declared]));
  const x = (i: number) => (i / (n - 1)) * WIDTH;
  const y = (v: number) => HEIGHT - (v / top) * HEIGHT;
  const line = (pick: (s: UtilSample) => number) =>
    samples.map((s, i) => `${i === 0 ? "M" : "L"}${x(i).toFixed(2)},${y(pick(s)).toFixed(2)}`).join(" ");
  const lastSample = samples[n - 1]!;
  return {
    declared: line((s) => s.declared),
    effective: line((s) => s.effective),
    active: line((s) => s.active),
    last: { x: x(n - 1), y: y(lastSample.active) },
    label: `${lastSample.active}/${lastSample.effective}/${lastSample.declared}`,
  };
}

/** What a node without instance rows says about it. */
export function noInstancesText(node: NodeRecord): { title: string; description: string } {
  if (!node.live) {
    return {
      title: "agent 不可达 — 仅显示估算",
      description: `节点 ${node.nodeName} 的 agent /instances 拉取失败,declared=${node.declaredMax} / effective=${node.effectiveMax} / 活跃 ${node.activeTasks}(DB 估算)`,
    };
  }
  if (node.currentInstances === 0) {
    return {
      title: "lazy 池待激活",
      description: `档 3 lazy 池:current=0(min=${node.minInstances ?? "?"}),首个任务 acquire 时按需 spawn`,
    };
  }
  return { title: "该节点无实例", description: "节点 agent 未上报实例明细" };
}

/**
 * Whether a node's row draws the same with another record and load. Load and memory pressure
 * show only through the pressure chip, so a move in them that leaves the chip as it was does not
 * count. Records are compared by identity: the cached pool keeps unchanged ones identical (see
 * shareNodesById).
 */
export function sameNodeRow(a: NodeRecord, aLoad: NodeLoad, b: NodeRecord, bLoad: NodeLoad): boolean {
  return a === b && pressureChip(a, aLoad)?.text === pressureChip(b, bLoad)?.text;
}

/** Whether a node's name, id, region or machine type holds every word of the filter (any case). */
export function nodeMatches(node: NodeRecord, words: readonly string[]): boolean {
  if (words.length === 0) return true;
  const text = `${node.nodeName} ${node.nodeId} ${node.region} ${node.instanceType ?? ""}`.toLowerCase();
  return words.every((word) => text.includes(word));
}

export function filterWords(filter: string): string[] {
  return filter.toLowerCase().split(/\s+/).filter(Boolean);
}
