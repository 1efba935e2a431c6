import type { PackedUtilization, PoolDelta } from "./poolDecoding";
import { decodeRequest, type PoolDecodeRequest, type PoolDecodeResult } from "./poolDecodeRequest";

type Pending = { resolve: (result: PoolDecodeResult) => void; reject: (error: Error) => void; request: PoolDecodeRequest };

// One worker for the page's life, started with the first answer. Where none can run (no Worker,
// or it fails to start), answers are decoded in the page itself, as before the worker.
let worker: Worker | null | undefined;
let nextId = 1;
const pending = new Map<number, Pending>();

function decodeHere(request: PoolDecodeRequest): PoolDecodeResult {
  return decodeRequest(request).result;
}

function startWorker(): Worker | null {
  if (typeof Worker === "undefined") return null;
  try {
    const started = new Worker(new URL("./poolWorker.ts", import.meta.url), { type: "module" });
    started.onmessage = (event: MessageEvent<{ id: number; result?: PoolDecodeResult; error?: string }>) => {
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

type WithoutId<T> = T extends unknown ? Omit<T, "id"> : never;

function decode(request: WithoutId<PoolDecodeRequest>): Promise<PoolDecodeResult> {
  if (worker === undefined) worker = startWorker();
  const full = { ...request, id: nextId++ } as PoolDecodeRequest;
  if (!worker) return Promise.resolve().then(() => decodeHere(full));
  const running = worker;
  return new Promise((resolve, reject) => {
    pending.set(full.id, { resolve, reject, request: full });
    // The body is needed again if the worker fails to load, so it is copied, not handed over.
    running.postMessage(full);
  });
}

export const decodePool = (body: ArrayBuffer, base: number | null) => decode({ kind: "pool", body, base }) as Promise<PoolDelta>;
export const decodeUtilization = (body: ArrayBuffer) => decode({ kind: "utilization", body }) as Promise<PackedUtilization>;
