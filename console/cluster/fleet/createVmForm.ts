import type { VmCreateBody } from "../api/types";

// The creation dialog's fields and the request body built from them.

export const MAX_VMS_PER_ORDER = 20;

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

/** The count an order uses: the number typed, capped at 20; 0 when it is not a number. */
export function parseCount(text: string): number {
  const n = Number.parseInt(text.trim(), 10);
  if (!Number.isFinite(n)) return 0;
  return Math.min(n, MAX_VMS_PER_ORDER);
}

export function canCreate(fields: CreateVmFields): boolean {
  return fields.credentialId !== "" && fields.region.trim() !== "" && parseCount(fields.count) >= 1;
}

const ADVANCED = ["capacity", "minInstances", "targetIdle", "idleReapMs"] as const;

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
