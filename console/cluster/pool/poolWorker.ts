/// <reference lib="webworker" />
import { type PoolDecodeRequest, decodeRequest } from "./poolDecodeRequest";

// Parses and compares the pool's answers off the page's thread (see poolDecoding).
const scope = self as unknown as DedicatedWorkerGlobalScope;
scope.onmessage = (event: MessageEvent<PoolDecodeRequest>) => {
  const { id } = event.data;
  try {
    const { result, transfer } = decodeRequest(event.data);
    scope.postMessage({ id, result }, transfer);
  } catch (error) {
    scope.postMessage({ id, error: error instanceof Error ? error.message : String(error) });
  }
};
