import { buildQueryString, clusterRequest } from "../../frame/api";
import type {
  ClusterSummary,
  DispatchDecisionList,
  NodeLogPage,
  NodeScoreList,
  TaskArtifactList,
  TaskList,
} from "./types";

export interface ListTasksParams {
  /** One status or a comma-separated set ("running,dispatched"); all statuses when absent. */
  status?: string;
  limit?: number;
}

type CallOptions = { signal?: AbortSignal };

const tasksPath = "/buyer/cluster/tasks";
const taskPath = (id: string) => `${tasksPath}/${encodeURIComponent(id)}`;
const nodePath = (id: string) => `/buyer/cluster/nodes/${encodeURIComponent(id)}`;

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

  /** The newest `limit` lines of a node's agent log, oldest first. */
  getNodeLogs: (nodeId: string, params: { limit: number }, options: CallOptions = {}) =>
    clusterRequest<NodeLogPage>(`${nodePath(nodeId)}/logs${buildQueryString({ limit: params.limit })}`, options),

  getNodeScores: (options: CallOptions = {}) => clusterRequest<NodeScoreList>("/buyer/cluster/nodes/scores", options),
};
