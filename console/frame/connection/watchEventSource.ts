import { emitReachability } from "../api/reachability";

let streams = 0;
// EventSource.CLOSED, spelt out: test environments without EventSource load this module too.
const CLOSED = 2;

/**
 * Reports an event source's state to the connection monitor: "down" while the browser retries
 * it after a drop; an error that closes it for good (the server refused it) means the server
 * answered. Returns the function to call when the caller closes the source.
 */
export function watchEventSource(source: EventSource): () => void {
  const stream = ++streams;
  source.addEventListener("open", () => emitReachability({ kind: "stream-open", at: Date.now(), stream }));
  source.addEventListener("error", () =>
    emitReachability({ kind: source.readyState === CLOSED ? "stream-closed" : "stream-down", at: Date.now(), stream }),
  );
  return () => emitReachability({ kind: "stream-closed", at: Date.now(), stream });
}
