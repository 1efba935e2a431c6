import { type PackedUtilization, packUtilization, type PoolDelta, PoolDiffer } from "./poolDecoding";

/** One answer's body to decode, with the number of the pool answer the page holds. */
export type PoolDecodeRequest =
  | { id: number; kind: "pool"; body: ArrayBuffer; base: number | null }
  | { id: number; kind: "utilization"; body: ArrayBuffer };

export type PoolDecodeResult = PoolDelta | PackedUtilization;

const differ = new PoolDiffer();
const decoder = new TextDecoder();

/** Decodes a request where it runs (worker or page), naming the buffers to hand back. */
export function decodeRequest(request: PoolDecodeRequest): { result: PoolDecodeResult; transfer: Transferable[] } {
  const text = decoder.decode(request.body);
  if (request.kind === "pool") {
    const delta = differ.decode(text, request.base);
    return { result: delta, transfer: [delta.loads.buffer] };
  }
  const packed = packUtilization(text);
  return { result: packed, transfer: [packed.offsets.buffer, packed.values.buffer] };
}
