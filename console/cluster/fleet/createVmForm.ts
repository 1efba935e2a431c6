import type { VmCreateBody } from "../api/types";
import clusterLimits from "../limits/clusterLimits.json";
import { readNumberField, type NumberRange } from "../scaling/numberField";

// The creation dialog's fields and the request body built from them. The bounds are the
// server's own, from the shared limits table.

export const MAX_VMS_PER_ORDER = clusterLimits.vmCount.max;

export interface CreateVmFields {
  credentialId: string;
  region: string;
  count: string;
  instanceSpec: string;
  capacity: string;
  minInstances: string;
  targetIdle: string;
  idleReapMs: string;
}

export const INITIAL_FIELDS: CreateVmFields = {
  credentialId: "",
  region: "",
  count: "1",
  instanceSpec: "",
  capacity: "",
  minInstances: "",
  targetIdle: "",
  idleReapMs: "",
};

/** The count an order uses: the whole number typed, capped at 20; 0 when it is not a whole number ("1e3", "7.9"). */
export function parseCount(text: string): number {
  const trimmed = text.trim();
  if (!/^-?\d+$/.test(trimmed)) return 0;
  return Math.min(Number(trimmed), MAX_VMS_PER_ORDER);
}

const ADVANCED = ["capacity", "minInstances", "targetIdle", "idleReapMs"] as const;
type AdvancedKey = (typeof ADVANCED)[number];

const ADVANCED_RANGES: Record<AdvancedKey, NumberRange> = {
  capacity: { integer: true, ...clusterLimits.capacity },
  minInstances: { integer: true, ...clusterLimits.minInstances },
  targetIdle: { integer: true, ...clusterLimits.targetIdle },
  idleReapMs: { integer: true, ...clusterLimits.idleReapMs },
};

/** Why an advanced pool field cannot be sent (outside the server's bounds), or nothing. */
export function advancedFieldError(key: AdvancedKey, text: string): string | undefined {
  const field = readNumberField(text, ADVANCED_RANGES[key]);
  return field.kind === "invalid" ? field.message : undefined;
}

/** Why the region code cannot be sent: lower-case letters, digits and "-", within the server's length. */
export function regionError(text: string): string | undefined {
  const code = text.trim();
  if (code === "") return undefined;
  if (code.length > clusterLimits.regionLength) return `至多 ${clusterLimits.regionLength} 个字符`;
  return /^[a-z0-9-]+$/.test(code) ? undefined : "只能含小写字母、数字和 -";
}

/** Why the machine type cannot be sent: letters, digits, ".", "-" and "_", within the server's length. */
export function instanceSpecError(text: string): string | undefined {
  const machineType = text.trim();
  if (machineType === "") return undefined;
  if (machineType.length > clusterLimits.instanceSpecLength) return `至多 ${clusterLimits.instanceSpecLength} 个字符`;
  return /^[A-Za-z0-9._-]+$/.test(machineType) ? undefined : "只能含字母、数字和 . - _";
}

export function canCreate(fields: CreateVmFields): boolean {
  return (
    fields.credentialId !== "" &&
    fields.region.trim() !== "" &&
    regionError(fields.region) === undefined &&
    instanceSpecError(fields.instanceSpec) === undefined &&
    ADVANCED.every((key) => advancedFieldError(key, fields[key]) === undefined) &&
    parseCount(fields.count) >= 1
  );
}

/** The body of a creation request: blank optional fields are left out altogether. */
export function buildCreateBody(fields: CreateVmFields): VmCreateBody {
  const body: VmCreateBody = {
    credentialId: fields.credentialId,
    region: fields.region.trim(),
    count: parseCount(fields.count),
  };
  const spec = fields.instanceSpec.trim();
  if (spec) body.instanceSpec = spec;
  for (const key of ADVANCED) {
    const text = fields[key].trim();
    if (!text) continue;
    const value = Number(text);
    if (Number.isFinite(value)) body[key] = value;
  }
  return body;
}
