import { buildQueryString, clusterRequest } from "../../frame/api";
import type {
  BulkEnrolResult,
  CloudCredential,
  ClusterSummary,
  DispatchDecisionList,
  PoolState,
  PoolUtilization,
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
const taskPath = (id: string) => `${tasksPath}/${encodeURIComponent(id)}`;
const fleetPath = "/buyer/cluster/vm-fleet";
const vmPath = (id: string) => `${fleetPath}/${encodeURIComponent(id)}`;

export interface SpecLimitParams {
  provider: string;
  instanceType: string;
  region?: string;
  credentialId?: string;
}

/** The cluster endpoints the views use, one typed operation each. */
export const clusterApi = {
  getStatsSummary: (options: CallOptions = {}) =>
    clusterRequest<ClusterSummary>("/buyer/cluster/stats/summary", options),

  listTasks: (params: ListTasksParams, options: CallOptions = {}) =>
    clusterRequest<TaskList>(`${tasksPath}${buildQueryString({ status: params.status, limit: params.limit })}`, options),

  retryTask: (id: string) => clusterRequest<unknown>(`${taskPath(id)}/retry`, { method: "POST" }),

  cancelTask: (id: string) => clusterRequest<unknown>(`${taskPath(id)}/cancel`, { method: "POST" }),

  /** Dispatch decisions are filed under the business task id, not the cluster task id. */
  getTaskDecisions: (buyerTaskId: string, options: CallOptions = {}) =>
    clusterRequest<DispatchDecisionList>(`${taskPath(buyerTaskId)}/decision`, options),

  listTaskArtifacts: (id: string, options: CallOptions = {}) =>
    clusterRequest<TaskArtifactList>(`${taskPath(id)}/artifacts`, options),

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

  getBrowserPool: (options: CallOptions = {}) => clusterRequest<PoolState>("/buyer/cluster/browser-pool", options),

  getPoolUtilization: (hours: number, options: CallOptions = {}) =>
    clusterRequest<PoolUtilization>(`/buyer/cluster/browser-pool/utilization${buildQueryString({ hours })}`, options),

  destroyInstance: (nodeId: string, port: number) =>
    clusterRequest<unknown>(
      `/buyer/cluster/browser-pool/${encodeURIComponent(nodeId)}/${encodeURIComponent(String(port))}/destroy`,
      { method: "POST" },
    ),
};
