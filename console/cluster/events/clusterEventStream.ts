import { watchEventSource } from "../../frame/connection/watchEventSource";
import { CLUSTER_EVENT_NAMES, type ClusterEvent, parseEventData } from "./clusterEvents";

export interface EventStreamOptions {
  /** The control-plane base, ending in "/api/v1". */
  baseUrl: string;
  /** Resolves with a token that will not expire in the next minute, or nothing when signed out. */
  getToken: () => Promise<string | null | undefined>;
  /** Read on every event, so the caller may swap handlers without reconnecting. */
  currentHandler: () => (event: ClusterEvent) => void;
  createSource?: (url: string) => EventSource;
}

/**
 * Opens a subscription to the cluster's event stream and returns the function that closes it.
 * The token is fetched once; a close that comes while it is awaited prevents the connection.
 */
export function openClusterEventStream(options: EventStreamOptions): () => void {
  const createSource = options.createSource ?? ((url) => new EventSource(url, { withCredentials: true }));
  let closed = false;
  let source: EventSource | undefined;
  let unwatch: (() => void) | undefined;

  void options
    .getToken()
    .catch(() => undefined)
    .then((token) => {
      if (closed || !token) return;
      const base = options.baseUrl.replace(/\/+$/, "");
      source = createSource(`${base}/buyer/cluster/events?access_token=${encodeURIComponent(token)}`);
      // The event source reconnects by itself after a drop; nothing is shown either way.
      source.onerror = () => {};
      // The frame's connection state hears whether the stream is up.
      unwatch = watchEventSource(source);
      for (const name of CLUSTER_EVENT_NAMES) {
        source.addEventListener(name, (message) => {
          const parsed = parseEventData((message as MessageEvent<string>).data);
          if (parsed) options.currentHandler()({ type: name, data: parsed.data });
        });
      }
    });

  return () => {
    closed = true;
    source?.close();
    unwatch?.();
  };
}
