import { type BuyerApiClient, clusterNodesPath, useBuyerApi } from "../../frame/api";
import type { RecordListSource } from "../../frame/recordLists/loadRecordList";
import { useRecordList } from "../../frame/recordLists/useRecordList";
import { clusterKeys } from "../api/queryKeys";
import type { ClusterNode } from "../api/types";

const REFRESH_MS = 15_000;

/**
 * Every node, unfiltered, read through the list worker: a refresh of thousands of nodes is
 * parsed and compared off the page's thread, and unchanged nodes stay the objects they were.
 * Its own list name keeps its answers apart from the nodes page's unfiltered list.
 */
export function allNodesSource(api: Pick<BuyerApiClient, "getBytes">, signal?: AbortSignal): RecordListSource {
  const path = clusterNodesPath();
  return { list: "all-nodes", read: () => api.getBytes(path, { signal }), shape: { field: "nodes", idKey: "id" } };
}

/**
 * Every node, re-read every 15 s. The logs and regions views and the command palette share this
 * one cache entry; the node actions mark it stale with the other node lists.
 */
export function useAllNodes() {
  const api = useBuyerApi();
  return useRecordList<ClusterNode>(clusterKeys.nodesAll(), (signal) => allNodesSource(api, signal), { refetchInterval: REFRESH_MS });
}
