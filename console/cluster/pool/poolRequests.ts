import { buildQueryString, fetchAnswerBody } from "../../frame/api";
import { decodePool, decodeUtilization } from "./poolDecoder";
import { applyPoolDelta, type PackedUtilization, shareUtilization } from "./poolDecoding";
import type { PoolView } from "./poolView";

const POOL_PATH = "/buyer/cluster/browser-pool";

// The number of the decoded answer each pool state was made from.
const answerNumber = new WeakMap<PoolView, number>();

/**
 * Reads the pool and merges it into `previous` (the cached view): unchanged records stay the
 * objects they were, so only the rows whose figures moved render again.
 */
export async function loadPoolState(previous: PoolView | undefined, signal?: AbortSignal): Promise<PoolView> {
  const body = await fetchAnswerBody(POOL_PATH, signal);
  const base = previous ? (answerNumber.get(previous) ?? null) : null;
  const delta = await decodePool(body, base);
  const next = applyPoolDelta(previous, delta);
  answerNumber.set(next, delta.seq);
  return next;
}

/** Reads the utilisation history, sharing what did not change with `previous` (the cached one). */
export async function loadPoolUtilization(hours: number, previous: PackedUtilization | undefined, signal?: AbortSignal): Promise<PackedUtilization> {
  const body = await fetchAnswerBody(`${POOL_PATH}/utilization${buildQueryString({ hours })}`, signal);
  return shareUtilization(previous, await decodeUtilization(body));
}
