import { useQuery } from "@tanstack/react-query";
import { useBuyerApiWithOps } from "../../frame/api";
import { clusterKeys } from "../api/queryKeys";
import type { ClusterNodeList } from "../api/types";

const REFRESH_MS = 15_000;

/**
 * Every node, unfiltered, re-read every 15 s. The logs and regions views share this one cache
 * entry; the node actions mark it stale with the other node lists.
 */
export function useAllNodes() {
  const { buyerApi } = useBuyerApiWithOps();
  return useQuery({
    queryKey: clusterKeys.nodesAll(),
    queryFn: () => buyerApi.listClusterNodes<ClusterNodeList>(),
    refetchInterval: REFRESH_MS,
  });
}
