import { reportStream } from "../../frame/connection/reportStream";
import { CLUSTER_EVENT_NAMES, type ClusterEvent, parseEventData } from "./clusterEvents";

export interface EventStreamOptions {
  /** The control-plane base, ending in "/api/v1". */
  baseUrl: string;
  /** Resolves with a fresh single-use stream ticket, or nothing when signed out or refused. */
  getTicket: () => Promise<string | null | undefined>;
  /** Read on every event, so the caller may swap handlers without reconnecting. */
  currentHandler: () => (event: ClusterEvent) => void;
  createSource?: (url: string) => EventSource;
  /** Wait before a dropped stream is opened again with a new ticket. */
  reconnectDelayMs?: number;
  /** The event names listened to; the cluster's seven by default. */
  names?: readonly string[];
}

const RECONNECT_DELAY_MS = 5_000;

/**
 * Opens a subscription to the cluster's event stream and returns the function that closes it.
 * A ticket opens the stream once, so the event source's own reconnect (same address) cannot
 * work: after a drop the subscription opens a new stream with a new ticket. A ticket request
 * that fails on the way (the control plane unreachable) is tried again after the same wait;
 * one that is refused (nothing given) ends the subscription. A close that comes while a ticket
 * is awaited prevents the connection.
 */
export function openClusterEventStream(options: EventStreamOptions): () => void {
  const createSource = options.createSource ?? ((url) => new EventSource(url, { withCredentials: true }));
  const base = options.baseUrl.replace(/\/+$/, "");
  const delayMs = options.reconnectDelayMs ?? RECONNECT_DELAY_MS;
  // The frame's connection state hears whether this subscription's stream is up.
  const report = reportStream();
  let closed = false;
  let source: EventSource | undefined;
  let retry: ReturnType<typeof setTimeout> | undefined;

  const connectLater = () => {
    if (!closed) retry = setTimeout(connect, delayMs);
  };
  const connect = () => {
    options.getTicket().then(
      (ticket) => {
        if (closed) return;
        if (!ticket) {
          report.closed();
          return;
        }
        const opened = createSource(`${base}/buyer/cluster/events?ticket=${encodeURIComponent(ticket)}`);
        source = opened;
        opened.onopen = () => report.open();
        // Nothing is shown either way; the views poll as well.
        opened.onerror = () => {
          opened.close();
          if (closed || source !== opened) return;
          report.down();
          connectLater();
        };
        for (const name of options.names ?? CLUSTER_EVENT_NAMES) {
          opened.addEventListener(name, (message) => {
            const parsed = parseEventData((message as MessageEvent<string>).data);
            if (parsed) options.currentHandler()({ type: name as ClusterEvent["type"], data: parsed.data });
          });
        }
      },
      () => {
        if (closed) return;
        report.down();
        connectLater();
      },
    );
  };
  connect();

  return () => {
    closed = true;
    clearTimeout(retry);
    source?.close();
    report.closed();
  };
}
