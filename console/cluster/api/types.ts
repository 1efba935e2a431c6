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
