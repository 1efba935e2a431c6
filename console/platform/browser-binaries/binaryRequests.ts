import type { BuyerApiClient } from "../../frame/api";
import { toastError } from "../../frame/ui/toast";
import type { BinaryEntry, BinaryHistoryEntry } from "./types";

const ROOT = "/platform/browser-binaries";

// An empty 2xx answer still counts as done, so success is told apart by this marker.
const DONE = Symbol("done");

/** Runs a request; a failure is toasted "操作失败:" + message and gives undefined. */
async function attempt<T>(request: Promise<T>): Promise<T | typeof DONE | undefined> {
  try {
    const result = await request;
    return result === undefined ? DONE : result;
  } catch (error) {
    toastError(`操作失败:${error instanceof Error ? error.message : String(error)}`);
    return undefined;
  }
}

const ok = (result: unknown) => result !== undefined;
const arrayOf = <T>(result: unknown): T[] | undefined => (Array.isArray(result) ? (result as T[]) : result === undefined ? undefined : []);

export function binaryRequests(api: BuyerApiClient) {
  return {
    list: async () => arrayOf<BinaryEntry>(await attempt(api.get<BinaryEntry[]>(ROOT))),
    correct: async (kind: string, platform: string, body: object) =>
      ok(await attempt(api.patch(`${ROOT}/${kind}/${platform}`, body))),
    publish: async (body: object) => ok(await attempt(api.post(ROOT, body))),
    history: async (kind: string, platform: string) =>
      arrayOf<BinaryHistoryEntry>(await attempt(api.get<BinaryHistoryEntry[]>(`${ROOT}/${kind}/${platform}/history`))),
    rollback: async (kind: string, platform: string, id: string) =>
      ok(await attempt(api.post(`${ROOT}/${kind}/${platform}/rollback/${id}`))),
  };
}
