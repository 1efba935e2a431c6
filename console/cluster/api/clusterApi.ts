import { buildQueryString, clusterRequest } from "../../frame/api";
import { readArtifacts, readDecisions, readSummary, readTasks } from "./records";
import type {
  AutoscaleConfig,
  Billing,
  BulkEnrolResult,
  CloudCredential,
  ClusterSummary,
  DispatchDecisionList,
  NodeLogPage,
  NodeScoreList,
  SpecLimits,
  TaskArtifactList,
  TaskList,
  VmCreateBody,
  VmRecord,
} from "./types";

export interface ListTasksParams {
  /** One status or a comma-separated set ("running,dispatched"); all statuses when absent. */
  status?: string;
  limit?: number;
}

type CallOptions = { signal?: AbortSignal };

const tasksPath = "/buyer/cluster/tasks";
const autoscalePath = "/buyer/cluster/autoscale";
const taskPath = (id: string) => `${tasksPath}/${encodeURIComponent(id)}`;
export const fleetPath = "/buyer/cluster/vm-fleet";
const vmPath = (id: string) => `${fleetPath}/${encodeURIComponent(id)}`;

export interface SpecLimitParams {
  provider: string;
  instanceType: string;
  region?: string;
  credentialId?: string;
}
const nodePath = (id: string) => `/buyer/cluster/nodes/${encodeURIComponent(id)}`;

/** The cluster endpoints the views use, one typed operation each. */
export const clusterApi = {
  getStatsSummary: async (options: CallOptions = {}): Promise<ClusterSummary> =>
    readSummary(await clusterRequest<unknown>("/buyer/cluster/stats/summary", options)),

  listTasks: async (params: ListTasksParams, options: CallOptions = {}): Promise<TaskList> => {
    const body = await clusterRequest<{ tasks?: unknown } | null>(
      `${tasksPath}${buildQueryString({ status: params.status, limit: params.limit })}`,
      options,
    );
    return { ...body, tasks: readTasks(body?.tasks) };
  },

  retryTask: (id: string) => clusterRequest<unknown>(`${taskPath(id)}/retry`, { method: "POST" }),

  cancelTask: (id: string) => clusterRequest<unknown>(`${taskPath(id)}/cancel`, { method: "POST" }),

  /** Dispatch decisions are filed under the business task id, not the cluster task id. */
  getTaskDecisions: async (buyerTaskId: string, options: CallOptions = {}): Promise<DispatchDecisionList> => {
    const body = await clusterRequest<{ decisions?: unknown } | null>(`${taskPath(buyerTaskId)}/decision`, options);
    return { ...body, decisions: readDecisions(body?.decisions) };
  },

  listTaskArtifacts: async (id: string, options: CallOptions = {}): Promise<TaskArtifactList> => {
    const body = await clusterRequest<{ artifacts?: unknown } | null>(`${taskPath(id)}/artifacts`, options);
    return { ...body, artifacts: readArtifacts(body?.artifacts) };
  },

  getAutoscale: (options: CallOptions = {}) => clusterRequest<AutoscaleConfig>(autoscalePath, options),

  /** Sends only the fields given; the server keeps the others. */
  updateAutoscale: (patch: AutoscaleConfig) =>
    clusterRequest<AutoscaleConfig>(autoscalePath, { method: "PUT", body: JSON.stringify(patch) }),

  getBilling30d: (options: CallOptions = {}) => clusterRequest<Billing>("/buyer/cluster/billing/30d", options),

  listVmFleet: (options: CallOptions = {}) => clusterRequest<VmRecord[]>(fleetPath, options),

  getVm: (id: string, options: CallOptions = {}) => clusterRequest<VmRecord>(vmPath(id), options),

  listCloudCredentials: (options: CallOptions = {}) =>
    clusterRequest<CloudCredential[]>("/buyer/cluster/cloud-credentials", options),

  getSpecLimits: (params: SpecLimitParams, options: CallOptions = {}) =>
    clusterRequest<SpecLimits>(`${fleetPath}/spec-limits${buildQueryString({ ...params })}`, options),

  createVms: (body: VmCreateBody) =>
    clusterRequest<{ count: number }>(fleetPath, { method: "POST", body: JSON.stringify(body) }),

  terminateVm: (id: string) => clusterRequest<unknown>(vmPath(id), { method: "DELETE" }),

  enrolVm: (id: string) => clusterRequest<{ message?: string }>(`${vmPath(id)}/enroll`, { method: "POST" }),

  enrolVmsBulk: (ids: string[]) =>
    clusterRequest<BulkEnrolResult>(`${fleetPath}/enroll-bulk`, { method: "POST", body: JSON.stringify({ ids }) }),

  // The pool's own reads are in pool/poolRequests: their answers are decoded off the page's thread.
  destroyInstance: (nodeId: string, port: number) =>
    clusterRequest<unknown>(
      `/buyer/cluster/browser-pool/${encodeURIComponent(nodeId)}/${encodeURIComponent(String(port))}/destroy`,
      { method: "POST" },
    ),
  /** The newest `limit` lines of a node's agent log, oldest first. */
  getNodeLogs: (nodeId: string, params: { limit: number }, options: CallOptions = {}) =>
    clusterRequest<NodeLogPage>(`${nodePath(nodeId)}/logs${buildQueryString({ limit: params.limit })}`, options),

  getNodeScores: (options: CallOptions = {}) => clusterRequest<NodeScoreList>("/buyer/cluster/nodes/scores", options),
};
