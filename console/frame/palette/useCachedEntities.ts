import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useReducer } from "react";
import { clusterApi } from "../../cluster/api/clusterApi";
import { clusterKeys } from "../../cluster/api/queryKeys";
import { asVmList } from "../../cluster/fleet/vmList";
import { allNodesSource } from "../../cluster/nodes/useAllNodes";
import { useBuyerApi } from "../api";
import { hasAnyScope } from "../auth/sessionStore";
import { loadRecordList } from "../recordLists/loadRecordList";
import { BINARY_MANIFEST_KEY, cachedEntities } from "./cacheIndex";
import type { IndexedEntry } from "./paletteEntries";

/**
 * The nodes, VMs, tasks and browser binaries the palette searches: what the cache holds, kept
 * current while the palette is open. Node and VM lists not read yet are asked for once (into the
 * same entries the views use), so a node can be found by name from any page; so is the binary
 * manifest, for accounts that may read it.
 */
export function useCachedEntities(): IndexedEntry[] {
  const queryClient = useQueryClient();
  const api = useBuyerApi();
  const [version, cacheChanged] = useReducer((n: number) => n + 1, 0);

  useEffect(
    () =>
      queryClient.getQueryCache().subscribe((event) => {
        if (event.type === "updated" && event.action.type === "success") cacheChanged();
      }),
    [queryClient],
  );

  useEffect(() => {
    // The manifest's page keeps no cache entry of its own; the palette reads it into one.
    if (hasAnyScope("shared:vm-ops:manage")) {
      void queryClient.prefetchQuery({ queryKey: BINARY_MANIFEST_KEY, queryFn: () => api.get("/platform/browser-binaries") });
    }
    if (!hasAnyScope("buyer:cluster:read")) return;
    void queryClient.prefetchQuery({
      queryKey: clusterKeys.nodesAll(),
      queryFn: ({ signal }) => loadRecordList(allNodesSource(api, signal), queryClient.getQueryData<unknown[]>(clusterKeys.nodesAll())),
      structuralSharing: false,
    });
    void queryClient.prefetchQuery({
      queryKey: clusterKeys.vmFleet(),
      queryFn: async ({ signal }) => asVmList(await clusterApi.listVmFleet({ signal })),
    });
  }, [queryClient, api]);

  // Each answer is indexed once (see cacheIndex); this only merges the lists.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => cachedEntities(queryClient), [queryClient, version]);
}
