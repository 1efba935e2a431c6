type Pending<Request, Result> = { resolve: (result: Result) => void; reject: (error: Error) => void; request: Request };

export type WithoutId<T> = T extends unknown ? Omit<T, "id"> : never;

/** What a decoding worker answers: the request's number with its result or its error. */
export interface DecodingReply<Result> {
  id: number;
  result?: Result;
  error?: string;
}

/**
 * Hands requests to one worker, started with the first of them and kept for the page's life.
 * Where none can run (no Worker, or it fails to load), requests are decoded in the page itself
 * by `decodeHere`, which must do what the worker does.
 */
export function decodingChannel<Request extends { id: number }, Result>(
  startWorker: () => Worker,
  decodeHere: (request: Request) => Result,
): (request: WithoutId<Request>) => Promise<Result> {
  let worker: Worker | null | undefined;
  let nextId = 1;
  const pending = new Map<number, Pending<Request, Result>>();

  function start(): Worker | null {
    if (typeof Worker === "undefined") return null;
    try {
      const started = startWorker();
      started.onmessage = (event: MessageEvent<DecodingReply<Result>>) => {
        const entry = pending.get(event.data.id);
        if (!entry) return;
        pending.delete(event.data.id);
        if (event.data.error !== undefined) entry.reject(new Error(event.data.error));
        else entry.resolve(event.data.result!);
      };
      // A worker that cannot load: decode what waits for it here, and everything after.
      started.onerror = () => {
        worker = null;
        started.terminate();
        for (const [id, entry] of pending) {
          pending.delete(id);
          try {
            entry.resolve(decodeHere(entry.request));
          } catch (error) {
            entry.reject(error instanceof Error ? error : new Error(String(error)));
          }
        }
      };
      return started;
    } catch {
      return null;
    }
  }

  return (request) => {
    if (worker === undefined) worker = start();
    const full = { ...request, id: nextId++ } as unknown as Request;
    if (!worker) return Promise.resolve().then(() => decodeHere(full));
    const running = worker;
    return new Promise((resolve, reject) => {
      pending.set(full.id, { resolve, reject, request: full });
      // The body is needed again if the worker fails to load, so it is copied, not handed over.
      running.postMessage(full);
    });
  };
}
