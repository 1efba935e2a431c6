import type { AutoscaleConfig } from "../api/types";
import type { FormCheck } from "./formCheck";
import { fieldText, ranges, readNumberField, type FieldNumber, type NumberRange } from "./numberField";

// The scaling policy form: its values, the rules that keep it from saving, and what it sends.

export const POLICY_NUMBER_FIELDS = ["targetDrainMinutes", "scaleUpQueueDepth", "minNodes", "maxNodes", "scaleDownIdleMinutes"] as const;
export type PolicyNumberField = (typeof POLICY_NUMBER_FIELDS)[number];

export interface PolicyValues extends Record<PolicyNumberField, string> {
  enabled: boolean;
}

const RANGES: Record<PolicyNumberField, NumberRange> = {
  targetDrainMinutes: ranges.drainMinutes,
  scaleUpQueueDepth: ranges.queueDepth,
  minNodes: ranges.nodes,
  maxNodes: ranges.nodes,
  scaleDownIdleMinutes: ranges.idleMinutes,
};

export function policyValues(config: AutoscaleConfig | undefined): PolicyValues {
  return {
    enabled: config?.enabled ?? true,
    targetDrainMinutes: fieldText(config?.targetDrainMinutes),
    scaleUpQueueDepth: fieldText(config?.scaleUpQueueDepth),
    minNodes: fieldText(config?.minNodes),
    maxNodes: fieldText(config?.maxNodes),
    scaleDownIdleMinutes: fieldText(config?.scaleDownIdleMinutes),
  };
}

export function checkPolicy(values: PolicyValues): FormCheck<PolicyNumberField> {
  const read = Object.fromEntries(
    POLICY_NUMBER_FIELDS.map((field) => [field, readNumberField(values[field], RANGES[field])]),
  ) as Record<PolicyNumberField, FieldNumber>;
  const errors: FormCheck<PolicyNumberField>["errors"] = {};
  for (const field of POLICY_NUMBER_FIELDS) {
    const parsed = read[field];
    if (parsed.kind === "invalid") errors[field] = parsed.message;
  }
  const { minNodes, maxNodes } = read;
  if (minNodes.kind === "value" && maxNodes.kind === "value" && minNodes.value > maxNodes.value) {
    errors.minNodes = "不能大于最大节点数";
    errors.maxNodes ??= "";
  }
  if (Object.keys(errors).length > 0) return { errors, patch: null };

  const patch: AutoscaleConfig = { enabled: values.enabled };
  for (const field of POLICY_NUMBER_FIELDS) {
    const parsed = read[field];
    if (parsed.kind === "value") patch[field] = parsed.value;
  }
  return { errors, patch };
}
