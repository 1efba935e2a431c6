import { buildQueryString, clusterRequest } from "../../frame/api";
import { readArtifacts, readDecisions, readSummary, readTasks } from "./records";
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
};
