// How the capacity view reads, counts and colours the node scores.
import type { Tone } from "../../frame/ui";
import type { NodeScore, WireRate } from "../api/types";

/** A rate sent as a number or as numeric text, as a number; undefined when absent or unreadable. */
export function readRate(value: WireRate | null | undefined): number | undefined {
  if (value === undefined || value === null || value === "") return undefined;
  const rate = typeof value === "number" ? value : Number(value);
  return Number.isFinite(rate) ? rate : undefined;
}

/**
 * The value a cell shows: absent, unreadable and the number 0 all read as missing (the server
 * writes 0 where it has nothing to report). The text "0" is a measured zero and is shown.
 */
export function shownValue(value: WireRate | null | undefined): number | undefined {
  return value === 0 ? undefined : readRate(value);
}

/** Active tasks over the maximum the node can carry now; undefined without a maximum. */
export function loadRatio(score: NodeScore): number | undefined {
  const max = score.effective_max;
  return max ? score.active_tasks / max : undefined;
}

export const isHealthy = (s: NodeScore) => (readRate(s.successRate) ?? 0) >= 0.9 && (readRate(s.riskSignalRate) ?? 0) < 0.05;
export const isHighRisk = (s: NodeScore) => (readRate(s.riskSignalRate) ?? 0) >= 0.1;
export const isSaturated = (s: NodeScore) => (loadRatio(s) ?? 0) >= 0.85;
export const hasNoHistory = (s: NodeScore) => !s.sampleN;

export interface CapacityCounts {
  total: number;
  healthy: number;
  highRisk: number;
  saturated: number;
  withoutHistory: number;
}

export function countCapacity(scores: readonly NodeScore[]): CapacityCounts {
  const count = (rule: (s: NodeScore) => boolean) => scores.filter(rule).length;
  return {
    total: scores.length,
    healthy: count(isHealthy),
    highRisk: count(isHighRisk),
    saturated: count(isSaturated),
    withoutHistory: count(hasNoHistory),
  };
}

/** Load bar colour: grey without a maximum, red above 85 %, amber above 60 %, else green. */
export function loadTone(ratio: number | undefined): Tone {
  if (ratio === undefined) return "default";
  if (ratio > 0.85) return "danger";
  if (ratio > 0.6) return "warning";
  return "success";
}

export function successTone(rate: number): Tone {
  return rate >= 0.9 ? "success" : rate >= 0.7 ? "warning" : "danger";
}

export function riskTone(rate: number): Tone {
  return rate >= 0.1 ? "danger" : rate >= 0.03 ? "warning" : "success";
}

export const percentText = (rate: number, decimals: number) => `${(rate * 100).toFixed(decimals)}%`;

export const SCORING_RULE =
  "score = w.load * (1 - active/max) + w.success * success_rate + w.latency * (1 - normLatency) - w.risk * risk_rate + affinity_bonus";
export const DEFAULT_WEIGHTS_LINE =
  "默认权重 load=0.4 · success=0.4 · latency=0.1 · risk=0.1 · affinity=0.15(企业可调,落 autoscale_configs.scoring_weights)";
