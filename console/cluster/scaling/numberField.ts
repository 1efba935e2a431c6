import clusterLimits from "../limits/clusterLimits.json";

// Numbers typed into the scaling forms. A value the server cannot hold is refused here with
// a message, so a form never sends it; the ranges match what the server accepts (node counts
// and queue depths come from the limits table the server reads too).

export interface NumberRange {
  /** Whole numbers only. */
  integer?: boolean;
  /** The smallest value allowed; with `above` the value must be greater than it. */
  min: number;
  above?: boolean;
  max: number;
}

export type FieldNumber =
  | { kind: "blank" }
  | { kind: "value"; value: number }
  | { kind: "invalid"; message: string };

/** Minute fields hold at most a year. */
export const MAX_MINUTES = 525_600;
export const MAX_BUDGET_USD = 1_000_000_000;

export const ranges = {
  nodes: { integer: true, min: clusterLimits.minNodes.min, max: clusterLimits.maxNodes.max },
  queueDepth: { integer: true, ...clusterLimits.scaleUpQueueDepth },
  drainMinutes: { min: 0, above: true, max: MAX_MINUTES },
  idleMinutes: { min: 0, max: MAX_MINUTES },
  budgetUsd: { min: 0, max: MAX_BUDGET_USD },
  percent: { min: 0, max: 100 },
} satisfies Record<string, NumberRange>;

// Plain decimal notation with an optional exponent: no hex, no "Infinity", no thousands marks.
const DECIMAL = /^[+-]?(\d+\.?\d*|\.\d+)(e[+-]?\d+)?$/i;

export function readNumberField(text: string, range: NumberRange): FieldNumber {
  const trimmed = text.trim();
  if (trimmed === "") return { kind: "blank" };
  if (!DECIMAL.test(trimmed)) return { kind: "invalid", message: "须为数字" };
  const value = Number(trimmed);
  if (!Number.isFinite(value)) return { kind: "invalid", message: "数值过大" };
  if (range.above && value <= range.min) return { kind: "invalid", message: range.min === 0 ? "须为正数" : `须大于 ${range.min}` };
  if (value < range.min) return { kind: "invalid", message: range.min === 0 ? "不能为负数" : `不能小于 ${range.min}` };
  if (range.integer && !Number.isInteger(value)) return { kind: "invalid", message: "须为整数" };
  if (value > range.max) return { kind: "invalid", message: `不能大于 ${range.max}` };
  return { kind: "value", value };
}

/** The text a form field starts with for a stored number (blank when there is none). */
export function fieldText(value: number | null | undefined): string {
  return typeof value === "number" && Number.isFinite(value) ? String(value) : "";
}

export const fieldError = (field: FieldNumber): string | undefined => (field.kind === "invalid" ? field.message : undefined);
