// What the requests and the event stream learn about the control plane's reachability. The
// helpers report here; the connection monitor (loaded with the signed-in console) listens.
// Kept tiny and free of imports because the sign-in screen loads it too.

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

function emit(signal: ReachabilitySignal): void {
  if (signal.kind === "answered") lastAnsweredAt = signal.at;
  for (const listener of listeners) listener(signal);
}

export function reportReachability(kind: "answered" | "unreachable"): void {
  emit({ kind, at: Date.now() });
}

let streams = 0;
// EventSource.CLOSED, spelt out: test environments without EventSource load this module too.
const CLOSED = 2;

/**
 * Reports an event source's state: "down" while the browser retries it after a drop; an
 * error that closes it for good (the server refused it) means the server answered.
 * Returns the function to call when the caller closes the source.
 */
export function watchEventSource(source: EventSource): () => void {
  const stream = ++streams;
  source.addEventListener("open", () => emit({ kind: "stream-open", at: Date.now(), stream }));
  source.addEventListener("error", () =>
    emit({ kind: source.readyState === CLOSED ? "stream-closed" : "stream-down", at: Date.now(), stream }),
  );
  return () => emit({ kind: "stream-closed", at: Date.now(), stream });
}

/** A rejected fetch that is not the caller's own abort: the server could not be reached. */
export function isNetworkFailure(error: unknown): boolean {
  return error instanceof TypeError;
}

/** `fetch` that reports whether the control plane answered (any status counts as an answer). */
export async function watchedFetch(input: string, init: RequestInit): Promise<Response> {
  let response: Response;
  try {
    response = await fetch(input, init);
  } catch (error) {
    if (isNetworkFailure(error)) reportReachability("unreachable");
    throw error;
  }
  reportReachability("answered");
  return response;
}
