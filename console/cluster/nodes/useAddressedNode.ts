import { useEffect } from "react";
import { clusterRequest } from "../../frame/api";
import { useAddressedId } from "../../frame/addresses/useAddressedId";
import type { ClusterNode } from "../api/types";

/**
 * Opens the detail drawer of the node named in the address (`?node=…`): from the list when it
 * holds the node, else read on its own (a filter may hide it). Closing the drawer takes the
 * name off the address, so a refresh of the list does not open it again.
 */
export function useAddressedNode(nodes: ClusterNode[] | undefined, show: (node: ClusterNode) => void): () => void {
  const [nodeId, clear] = useAddressedId("node");
  const listed = nodeId ? nodes?.find((node) => node.id === nodeId) : undefined;
  const listLoaded = nodes !== undefined;

  useEffect(() => {
    if (!nodeId || !listLoaded) return undefined;
    if (listed) {
      show(listed);
      return undefined;
    }
    const controller = new AbortController();
    clusterRequest<ClusterNode>(`/buyer/cluster/nodes/${encodeURIComponent(nodeId)}`, { signal: controller.signal }).then(
      (node) => !controller.signal.aborted && show(node),
      // An unknown node opens nothing; the list is there to choose from.
      () => undefined,
    );
    return () => controller.abort();
    // Only a new name (or the list's first answer) opens the drawer, not each refresh.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [nodeId, listLoaded]);

  return clear;
}
