import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useState } from "react";
import { loadErrorMessage, useBuyerApiWithOps } from "../../frame/api";
import { toastError } from "../../frame/ui/toast";
import { clusterKeys } from "../api/queryKeys";
import type { NodeAction } from "./nodeRules";

const ACTIONS: readonly NodeAction[] = ["drain", "online", "delete"];

/**
 * Drain, bring online and delete, with the node and action in flight so that the pressed
 * button stays busy until its answer. A success marks every node list stale (the logs and
 * regions views read them too); a failure tells the operator why and leaves the lists alone.
 * The returned promise says whether the action went through.
 */
export function useNodeActions() {
  const { buyerApi } = useBuyerApiWithOps();
  const queryClient = useQueryClient();
  const [pending, setPending] = useState<ReadonlySet<string>>(new Set());

  const run = useCallback(
    async (nodeId: string, action: NodeAction): Promise<boolean> => {
      const key = `${nodeId}:${action}`;
      setPending((p) => new Set(p).add(key));
      try {
        if (action === "drain") await buyerApi.drainClusterNode(nodeId);
        else if (action === "online") await buyerApi.onlineClusterNode(nodeId);
        else await buyerApi.deleteClusterNode(nodeId);
        void queryClient.invalidateQueries({ queryKey: clusterKeys.nodeLists() });
        return true;
      } catch (error) {
        toastError(loadErrorMessage(error));
        return false;
      } finally {
        setPending((p) => {
          const next = new Set(p);
          next.delete(key);
          return next;
        });
      }
    },
    [buyerApi, queryClient],
  );

  const pendingOf = useCallback(
    (nodeId: string) => ACTIONS.filter((action) => pending.has(`${nodeId}:${action}`)).join(" "),
    [pending],
  );
  return { run, pendingOf };
}
