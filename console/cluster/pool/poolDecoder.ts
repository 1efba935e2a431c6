import { decodingChannel } from "../../frame/workers/decodingChannel";
import type { PackedUtilization, PoolDelta } from "./poolDecoding";
import { decodeRequest, type PoolDecodeRequest, type PoolDecodeResult } from "./poolDecodeRequest";

// One worker for the page's life, started with the first answer; where none can run, answers
// are decoded in the page itself, as before the worker.
const decode = decodingChannel<PoolDecodeRequest, PoolDecodeResult>(
  () => new Worker(new URL("./poolWorker.ts", import.meta.url), { type: "module" }),
  (request) => decodeRequest(request).result,
);

export const decodePool = (body: ArrayBuffer, base: number | null) => decode({ kind: "pool", body, base }) as Promise<PoolDelta>;
export const decodeUtilization = (body: ArrayBuffer) => decode({ kind: "utilization", body }) as Promise<PackedUtilization>;
