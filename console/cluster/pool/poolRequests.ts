import { buildQueryString, fetchAnswerBody } from "../../frame/api";
import type { PoolState } from "../api/types";
import { decodePool, decodeUtilization } from "./poolDecoder";
import { applyPoolDelta, type PackedUtilization } from "./poolDecoding";

const POOL_PATH = "/buyer/cluster/browser-pool";

// The number of the decoded answer each pool state was made from.
const answerNumber = new WeakMap<PoolState, number>();

/**
 * Reads the pool and merges it into `previous` (the cached state): unchanged nodes stay the
 * objects they were, so only the rows whose figures moved render again.
 */
export async function loadPoolState(previous: PoolState | undefined, signal?: AbortSignal): Promise<PoolState> {
  const body = await fetchAnswerBody(POOL_PATH, signal);
  const base = previous ? (answerNumber.get(previous) ?? null) : null;
  const delta = await decodePool(body, base);
  const next = applyPoolDelta(previous, delta);
  answerNumber.set(next, delta.seq);
  return next;
}

export async function loadPoolUtilization(hours: number, signal?: AbortSignal): Promise<PackedUtilization> {
  return decodeUtilization(await fetchAnswerBody(`${POOL_PATH}/utilization${buildQueryString({ hours })}`, signal));
}
