import { emitReachability } from "../api/reachability";

let streams = 0;

/**
 * Tells the connection monitor about one event-stream subscription: up when a stream opens,
 * down while it is being opened again after a drop (only a long silence counts as lost),
 * settled when the subscription ends or the server refuses it (the server answered).
 */
export function reportStream(): { open(): void; down(): void; closed(): void } {
  const stream = ++streams;
  return {
    open: () => emitReachability({ kind: "stream-open", at: Date.now(), stream }),
    down: () => emitReachability({ kind: "stream-down", at: Date.now(), stream }),
    closed: () => emitReachability({ kind: "stream-closed", at: Date.now(), stream }),
  };
}
