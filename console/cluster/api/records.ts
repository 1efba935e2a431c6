import type {
  ClusterAlert,
  ClusterSummary,
  DispatchDecision,
  ScoringWeights,
  TaskArtifact,
  TaskRecord,
  TrendPoint,
  TypeCount,
} from "./types";

// The server's records are read field by field: one record with a wrong-typed or missing field
// (or a list entry that is no object at all) must cost at most its own row, never the page.
// A field of the wrong type is left out (a number where text is expected is kept as text);
// a required text becomes "" and a required number 0, so the row shows what it can.

type FieldKind = "string" | "number" | "boolean";
type Shape = Readonly<Record<string, FieldKind>>;

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

function readField(value: unknown, kind: FieldKind): unknown {
  if (kind === "string") {
    if (typeof value === "string") return value;
    return typeof value === "number" && Number.isFinite(value) ? String(value) : undefined;
  }
  if (kind === "number") return typeof value === "number" && Number.isFinite(value) ? value : undefined;
  return typeof value === "boolean" ? value : undefined;
}

// Every record of every list passes here (under a burst of events the live queue reads 500
// tasks a second), so each shape's fields are listed once, and a record that needs no repair is
// kept as it arrived instead of being copied.
const shapeFields = new WeakMap<Shape, [string, FieldKind][]>();

function fieldsOf(shape: Shape): [string, FieldKind][] {
  let fields = shapeFields.get(shape);
  if (!fields) {
    fields = Object.entries(shape);
    shapeFields.set(shape, fields);
  }
  return fields;
}

function readRecord<T>(raw: Record<string, unknown>, shape: Shape, required: readonly string[]): T {
  let record: Record<string, unknown> | undefined;
  for (const [field, kind] of fieldsOf(shape)) {
    const current = raw[field];
    let value = readField(current, kind);
    if (value === undefined && required.includes(field)) value = kind === "number" ? 0 : kind === "string" ? "" : false;
    if (value === current) continue;
    record ??= { ...raw };
    if (value === undefined) delete record[field];
    else record[field] = value;
  }
  return (record ?? raw) as T;
}

function readList<T>(value: unknown, shape: Shape, required: readonly string[]): T[] {
  if (!Array.isArray(value)) return [];
  return value.filter(isObject).map((raw) => readRecord<T>(raw, shape, required));
}

const TASK_SHAPE: Shape = {
  id: "string",
  type: "string",
  status: "string",
  createdAt: "string",
  buyerTaskId: "string",
  attempt: "number",
  assignedAt: "string",
  claimedAt: "string",
  startedAt: "string",
  completedAt: "string",
  leaseExpiresAt: "string",
  durationMs: "number",
  failureReason: "string",
  fallbackToDesktop: "boolean",
  traceId: "string",
  marketplace: "string",
  buyerAccountId: "string",
  accountName: "string",
  accountEmail: "string",
  nodeId: "string",
  nodeName: "string",
  nodeRegion: "string",
  batchId: "string",
  batchName: "string",
  chainId: "string",
  chainName: "string",
  chainStepKey: "string",
  targetAsin: "string",
  targetUrl: "string",
  resultSchemaVersion: "string",
  resultSizeBytes: "number",
};
const TASK_REQUIRED = ["id", "type", "status", "createdAt"] as const;

export function readTasks(value: unknown): TaskRecord[] {
  return readList<TaskRecord>(value, TASK_SHAPE, TASK_REQUIRED).map((task) => {
    if (task.resultData !== undefined && !isObject(task.resultData)) delete task.resultData;
    return task;
  });
}

const ARTIFACT_SHAPE: Shape = {
  id: "string",
  kind: "string",
  stepKey: "string",
  sizeBytes: "number",
  sha256: "string",
  expiresAt: "string",
  status: "string",
  downloadUrl: "string",
};

export function readArtifacts(value: unknown): TaskArtifact[] {
  return readList<TaskArtifact>(value, ARTIFACT_SHAPE, ["id", "kind", "sha256", "status"]);
}

const SUMMARY_SHAPE: Shape = {
  onlineNodes: "number",
  totalNodes: "number",
  queueDepth: "number",
  todayCostUsd: "number",
  dailyBudgetUsd: "number",
  todayCompleted: "number",
  todayFailed: "number",
  todayFallback: "number",
};

export function readSummary(value: unknown): ClusterSummary {
  const raw = isObject(value) ? value : {};
  return {
    ...readRecord<ClusterSummary>(raw, SUMMARY_SHAPE, Object.keys(SUMMARY_SHAPE)),
    trend: readList<TrendPoint>(raw["trend"], { hour: "string", completed: "number", failed: "number", fallback: "number" }, [
      "hour",
      "completed",
      "failed",
      "fallback",
    ]),
    taskTypeBreakdown: readList<TypeCount>(raw["taskTypeBreakdown"], { type: "string", count: "number" }, ["type", "count"]),
    recentAlerts: readList<ClusterAlert>(raw["recentAlerts"], { id: "string", level: "string", message: "string", at: "string", link: "string" }, [
      "id",
      "level",
      "message",
      "at",
    ]),
  };
}

const DECISION_SHAPE: Shape = { id: "string", pickedNodeId: "string", pickReason: "string", decidedAt: "string" };

/** Decisions with their lists in place; a candidate's numbers are checked where they are drawn. */
export function readDecisions(value: unknown): DispatchDecision[] {
  return readList<DispatchDecision>(value, DECISION_SHAPE, ["id", "pickReason", "decidedAt"]).map((decision) => ({
    ...decision,
    candidates: Array.isArray(decision.candidates) ? decision.candidates.filter(isObject) : [],
    weightsSnapshot: isObject(decision.weightsSnapshot) ? decision.weightsSnapshot : ({} as ScoringWeights),
  }));
}
