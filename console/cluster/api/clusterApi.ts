import { buildQueryString, clusterRequest } from "../../frame/api";
import type { AutoscaleConfig, Billing, ClusterSummary, DispatchDecisionList, TaskArtifactList, TaskList } from "./types";

export interface ListTasksParams {
  /** One status or a comma-separated set ("running,dispatched"); all statuses when absent. */
  status?: string;
  limit?: number;
}

type CallOptions = { signal?: AbortSignal };

const tasksPath = "/buyer/cluster/tasks";
const autoscalePath = "/buyer/cluster/autoscale";
const taskPath = (id: string) => `${tasksPath}/${encodeURIComponent(id)}`;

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

  getAutoscale: (options: CallOptions = {}) => clusterRequest<AutoscaleConfig>(autoscalePath, options),

  /** Sends only the fields given; the server keeps the others. */
  updateAutoscale: (patch: AutoscaleConfig) =>
    clusterRequest<AutoscaleConfig>(autoscalePath, { method: "PUT", body: JSON.stringify(patch) }),

  getBilling30d: (options: CallOptions = {}) => clusterRequest<Billing>("/buyer/cluster/billing/30d", options),
};
