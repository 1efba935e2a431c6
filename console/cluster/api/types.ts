// Records of the control plane's cluster endpoints, as the views read them.

export type TaskStatus = "pending" | "dispatched" | "running" | "completed" | "failed" | "cancelled";

/** One cluster task. Only id, type, status and createdAt are always present. */
export interface TaskRecord {
  id: string;
  type: string;
  /** Normally a TaskStatus; the server may introduce words the console does not know yet. */
  status: string;
  createdAt: string;
  buyerTaskId?: string;
  attempt?: number;
  assignedAt?: string;
  claimedAt?: string;
  startedAt?: string;
  completedAt?: string;
  leaseExpiresAt?: string;
  durationMs?: number;
  failureReason?: string;
  fallbackToDesktop?: boolean;
  traceId?: string;
  marketplace?: string;
  buyerAccountId?: string;
  accountName?: string;
  accountEmail?: string;
  nodeId?: string;
  nodeName?: string;
  nodeRegion?: string;
  batchId?: string;
  batchName?: string;
  chainId?: string;
  chainName?: string;
  chainStepKey?: string;
  targetAsin?: string;
  targetUrl?: string;
  resultData?: { schema?: string; [field: string]: unknown };
  resultSchemaVersion?: string;
  resultSizeBytes?: number;
}

export interface TaskList {
  tasks: TaskRecord[];
}

export interface TrendPoint {
  hour: string;
  completed: number;
  failed: number;
  fallback: number;
}

export interface TypeCount {
  type: string;
  count: number;
}

export interface ClusterAlert {
  id: string;
  level: string;
  message: string;
  at: string;
  link?: string;
}

export interface ClusterSummary {
  onlineNodes: number;
  totalNodes: number;
  queueDepth: number;
  todayCostUsd: number;
  dailyBudgetUsd: number;
  todayCompleted: number;
  todayFailed: number;
  todayFallback: number;
  trend?: TrendPoint[];
  taskTypeBreakdown?: TypeCount[];
  recentAlerts?: ClusterAlert[];
}

export interface CandidateFactors {
  load: number;
  success: number;
  latency: number;
  risk: number;
  affinity?: number;
}

export interface DecisionCandidate {
  node_id: string;
  score: number;
  picked: boolean;
  factors: CandidateFactors;
}

export interface ScoringWeights {
  load: number;
  success: number;
  latency: number;
  risk: number;
  affinity_bonus: number;
}

export interface DispatchDecision {
  id: string;
  pickedNodeId?: string;
  pickReason: string;
  decidedAt: string;
  candidates: DecisionCandidate[];
  weightsSnapshot: ScoringWeights;
}

export interface DispatchDecisionList {
  decisions: DispatchDecision[];
}

export interface TaskArtifact {
  id: string;
  kind: string;
  stepKey?: string;
  sizeBytes: number;
  sha256: string;
  expiresAt?: string;
  status: string;
  downloadUrl?: string;
}

export interface TaskArtifactList {
  artifacts: TaskArtifact[];
}

/** The enterprise's autoscaling configuration; read whole, written in parts. */
export interface AutoscaleConfig {
  enabled?: boolean;
  targetDrainMinutes?: number | null;
  scaleUpQueueDepth?: number | null;
  minNodes?: number | null;
  maxNodes?: number | null;
  scaleDownIdleMinutes?: number | null;
  dailyBudgetUsd?: number;
  monthlyBudgetUsd?: number;
  warnAtPct?: number;
  pauseOnOverage?: boolean;
  alertEmailEnabled?: boolean;
  alertEmailTo?: string | null;
  alertWebhookEnabled?: boolean;
  alertWebhookUrl?: string | null;
  /** Set for members who may not manage the cluster: the address then holds scheme and host only. */
  alertWebhookUrlMasked?: boolean;
  preferredRegions?: string[];
}

export interface BillingDay {
  /** year-month-day */
  date: string;
  costUsd: number;
}

export interface Billing {
  /** Oldest day first. */
  series: BillingDay[];
  totalCostUsd: number;
  ratePerNodeHour: number;
}

/** One registered render node, as the node list returns it. */
export interface ClusterNode {
  id: string;
  nodeName: string;
  region: string;
  engine: string;
  agentVersion?: string;
  /** "provisioning", "online", "offline", "draining" or "error"; unknown words are possible. */
  status: string;
  admissionReason?: string;
  activeTasks?: number;
  lastHeartbeatAt?: string;
  createdAt: string;
  wsEndpoint?: string;
  allowedMarketplaces?: string[];
  capabilities?: Record<string, unknown>;
}

export interface ClusterNodeList {
  nodes: ClusterNode[];
}

/** One machine of the VM fleet. Provider, type and instance id come with the detail. */
export interface VmRecord {
  id: string;
  name?: string;
  ownerType?: string;
  status: string;
  provisionPhase?: string;
  region: string;
  publicIpAddress?: string;
  createdAt: string;
  provider?: string;
  instanceType?: string;
  instanceId?: string;
  node?: { nodeName: string; status: string };
  sshHint?: string;
}

/** An enterprise's cloud account; the console only ever refers to it by id. */
export interface CloudCredential {
  id: string;
  name: string;
  provider: string;
  isDefault: boolean;
  region?: string;
}

/** Browser-pool sizing the server derives for a machine type. */
export interface SpecLimits {
  source: string;
  max: number;
  min: number;
  targetIdle: number;
  idleReapMs: number;
  vcpu?: number;
  memGb?: number;
  note?: string;
}

export interface BulkEnrolResult {
  enrolled: number;
  failed: { error: string }[];
}

export interface VmCreateBody {
  credentialId: string;
  region: string;
  count: number;
  instanceSpec?: string;
  capacity?: number;
  minInstances?: number;
  targetIdle?: number;
  idleReapMs?: number;
}

export interface PoolBreakdown {
  busy: number;
  ready: number;
  starting: number;
  crashed: number;
  reaping: number;
}

export interface PoolTotals extends PoolBreakdown {
  active: number;
  current: number;
  effective: number;
  declared: number;
  safe: number;
}

export interface InstanceProgress {
  phase: string;
  taskType: string;
  startedAt: number;
  updatedAt: number;
  url: string;
  netRequests: number;
  note?: string;
}

export interface BrowserInstance {
  port: number;
  pid?: number;
  status: string;
  progress?: InstanceProgress;
  tasksCompleted: number;
  tasksFailed: number;
  restarts: number;
}

export interface NodePool {
  nodeId: string;
  nodeName: string;
  region: string;
  instanceType?: string;
  status: string;
  live: boolean;
  activeTasks: number;
  currentInstances: number;
  effectiveMax: number;
  declaredMax: number;
  minInstances?: number;
  systemLoad?: number;
  memPressure?: number;
  breakdown: PoolBreakdown;
  instances?: BrowserInstance[];
}

export interface PoolState {
  totals?: PoolTotals;
  byNode?: NodePool[];
}

export interface UtilSample {
  active: number;
  effective: number;
  declared: number;
}

export interface PoolUtilization {
  cluster: UtilSample[];
  perNode: { nodeId: string; samples: UtilSample[] }[];
}

/** One line of a node agent's log. */
export interface LogEntry {
  ts: string;
  /** "info", "warn" or "warning", "error", "debug", in any letter case. */
  level: string;
  component: string;
  message: string;
}

export interface NodeLogPage {
  entries: LogEntry[];
}

/** A rate the server may send as a number or as numeric text ("0.9412"). */
export type WireRate = number | string;

/** One online node's capacity measures over the scoring window. */
export interface NodeScore {
  nodeId: string;
  node_name: string;
  active_tasks: number;
  effective_max?: number;
  successRate?: WireRate;
  riskSignalRate?: WireRate;
  avgLatencyMs?: number;
  p95LatencyMs?: number;
  /** Tasks in the window; missing or 0 means the node has no score history. */
  sampleN?: number;
}

export interface NodeScoreList {
  scores: NodeScore[];
}
