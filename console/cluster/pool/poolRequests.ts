import { authorizedFetch, buildQueryString } from "../../frame/api";
import type { PoolState } from "../api/types";
import { decodePool, decodeUtilization } from "./poolDecoder";
import { applyPoolDelta, type PackedUtilization } from "./poolDecoding";

const POOL_PATH = "/buyer/cluster/browser-pool";

/** The answer's body as bytes; a failed status rejects like every cluster request does. */
async function fetchBody(path: string, signal: AbortSignal | undefined): Promise<ArrayBuffer> {
  const response = await authorizedFetch(path, { signal, headers: { "Content-Type": "application/json" } });
  if (!response.ok) {
    let body: { message?: unknown } = {};
    try {
      body = ((await response.json()) as { message?: unknown } | null) ?? {};
    } catch {
      // An HTML or empty error page: fall back to the status line below.
    }
    throw new Error(typeof body.message === "string" && body.message ? body.message : `HTTP ${response.status} on ${path}`);
  }
  return response.arrayBuffer();
}

// The number of the decoded answer each pool state was made from.
const answerNumber = new WeakMap<PoolState, number>();

/**
 * Reads the pool and merges it into `previous` (the cached state): unchanged nodes stay the
 * objects they were, so only the rows whose figures moved render again.
 */
export async function loadPoolState(previous: PoolState | undefined, signal?: AbortSignal): Promise<PoolState> {
  const body = await fetchBody(POOL_PATH, signal);
  const base = previous ? (answerNumber.get(previous) ?? null) : null;
  const delta = await decodePool(body, base);
  const next = applyPoolDelta(previous, delta);
  answerNumber.set(next, delta.seq);
  return next;
}

export async function loadPoolUtilization(hours: number, signal?: AbortSignal): Promise<PackedUtilization> {
  return decodeUtilization(await fetchBody(`${POOL_PATH}/utilization${buildQueryString({ hours })}`, signal));
}
