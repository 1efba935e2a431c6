// What the requests and the event stream learn about the control plane's reachability. The
// helpers report here; the connection monitor (loaded with the signed-in console) listens.
// Kept tiny: the sign-in screen loads it with the request helpers.

export type ReachabilitySignal =
  | { kind: "answered" | "unreachable"; at: number }
  /** An event stream (numbered per connection) opened, is retrying, or was closed for good. */
  | { kind: "stream-open" | "stream-down" | "stream-closed"; at: number; stream: number };

const listeners = new Set<(signal: ReachabilitySignal) => void>();
let lastAnsweredAt: number | undefined;

export function onReachability(listener: (signal: ReachabilitySignal) => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** When the control plane last answered a request, if it has. */
export const lastAnswerTime = (): number | undefined => lastAnsweredAt;

export function emitReachability(signal: ReachabilitySignal): void {
  if (signal.kind === "answered") lastAnsweredAt = signal.at;
  for (const listener of listeners) listener(signal);
}

/**
 * `fetch` that reports whether the control plane answered: any status is an answer; a
 * rejection other than the caller's own abort (a TypeError) means it could not be reached.
 */
export function watchedFetch(input: string, init: RequestInit): Promise<Response> {
  return fetch(input, init).then(
    (response) => {
      emitReachability({ kind: "answered", at: Date.now() });
      return response;
    },
    (error: unknown) => {
      if (error instanceof TypeError) emitReachability({ kind: "unreachable", at: Date.now() });
      throw error;
    },
  );
}
