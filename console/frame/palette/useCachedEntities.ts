import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useReducer } from "react";
import { clusterApi } from "../../cluster/api/clusterApi";
import { clusterKeys } from "../../cluster/api/queryKeys";
import { asVmList } from "../../cluster/fleet/vmList";
import { useBuyerApiWithOps } from "../api";
import { hasAnyScope } from "../auth/sessionStore";
import { cachedEntities } from "./cacheIndex";
import type { IndexedEntry } from "./paletteEntries";

/**
 * The nodes, VMs and tasks the palette searches: what the cache holds, kept current while the
 * palette is open. Node and VM lists not read yet are asked for once (into the same entries the
 * views use), so a node can be found by name from any page.
 */
export function useCachedEntities(): IndexedEntry[] {
  const queryClient = useQueryClient();
  const { buyerApi } = useBuyerApiWithOps();
  const [version, cacheChanged] = useReducer((n: number) => n + 1, 0);

  useEffect(
    () =>
      queryClient.getQueryCache().subscribe((event) => {
        if (event.type === "updated" && event.action.type === "success") cacheChanged();
      }),
    [queryClient],
  );

  useEffect(() => {
    if (!hasAnyScope("buyer:cluster:read")) return;
    void queryClient.prefetchQuery({ queryKey: clusterKeys.nodesAll(), queryFn: () => buyerApi.listClusterNodes() });
    void queryClient.prefetchQuery({
      queryKey: clusterKeys.vmFleet(),
      queryFn: async ({ signal }) => asVmList(await clusterApi.listVmFleet({ signal })),
    });
  }, [queryClient, buyerApi]);

  // Each answer is indexed once (see cacheIndex); this only merges the lists.
  // eslint-disable-next-line react-hooks/exhaustive-deps
  return useMemo(() => cachedEntities(queryClient), [queryClient, version]);
}
