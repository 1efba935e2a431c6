import { useSyncExternalStore } from "react";
import type { ConnectionStatus } from "./connectionMonitor";

// What the pages and the layout read of the connection state. The monitor, loaded with the
// connection bar, writes here; until it runs the console counts as connected.

export interface ConnectionSnapshot {
  status: ConnectionStatus;
  /** True while disconnected and some figure on screen is older than twice its refresh interval. */
  staleData: boolean;
}

const CONNECTED: ConnectionSnapshot = { status: "online", staleData: false };
let snapshot = CONNECTED;
const listeners = new Set<() => void>();

export function publishConnection(next: ConnectionSnapshot): void {
  if (next.status === snapshot.status && next.staleData === snapshot.staleData) return;
  snapshot = next;
  for (const listener of listeners) listener();
}

export const resetConnection = (): void => publishConnection(CONNECTED);

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export function useConnectionState(): ConnectionSnapshot {
  return useSyncExternalStore(subscribe, () => snapshot, () => CONNECTED);
}
