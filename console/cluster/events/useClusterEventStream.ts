import { useEffect, useRef } from "react";
import type { ClusterEvent } from "./clusterEvents";
import { openClusterEventStream } from "./clusterEventStream";
import { requestStreamTicket } from "./streamTicket";
import { API_BASE } from "../../frame/api";

/**
 * Subscribes the calling view to the cluster's live events while it is shown and
 * `enabled` is on. The handler may change on every render without reconnecting.
 */
export function useClusterEventStream(handler: (event: ClusterEvent) => void, enabled = true): void {
  const handlerRef = useRef(handler);
  useEffect(() => {
    handlerRef.current = handler;
  });

  useEffect(() => {
    if (!enabled) return undefined;
    return openClusterEventStream({
      // The stream goes to the configured control plane, like every other request.
      baseUrl: API_BASE,
      getTicket: () => requestStreamTicket(API_BASE),
      currentHandler: () => handlerRef.current,
    });
  }, [enabled]);
}
