/// <reference lib="webworker" />
import type { DecodingReply } from "./decodingChannel";

/** The worker's side: answers each request with `decode`'s result, handing over its buffers. */
export function serveDecoding<Request extends { id: number }, Result>(decode: (request: Request) => { result: Result; transfer: Transferable[] }) {
  const scope = self as unknown as DedicatedWorkerGlobalScope;
  scope.onmessage = (event: MessageEvent<Request>) => {
    const { id } = event.data;
    try {
      const { result, transfer } = decode(event.data);
      scope.postMessage({ id, result } satisfies DecodingReply<Result>, transfer);
    } catch (error) {
      scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) } satisfies DecodingReply<Result>);
    }
  };
}
