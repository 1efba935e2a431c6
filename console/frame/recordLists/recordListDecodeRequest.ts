import { type RecordDelta, RecordDiffer, type RecordListShape } from "./recordDelta";

/** One answer's body, from the list called `list`, with the number of its answer the page holds. */
export interface RecordListDecodeRequest {
  id: number;
  list: string;
  shape: RecordListShape;
  body: ArrayBuffer;
  base: number | null;
}

// The lists read most recently, each with its last answer; an older one starts again in full.
const KEPT_LISTS = 6;
const differs = new Map<string, RecordDiffer>();
const decoder = new TextDecoder();

function differOf(list: string, shape: RecordListShape): RecordDiffer {
  let differ = differs.get(list);
  if (differ) differs.delete(list);
  else differ = new RecordDiffer(shape);
  differs.set(list, differ);
  for (const name of differs.keys()) {
    if (differs.size <= KEPT_LISTS) break;
    differs.delete(name);
  }
  return differ;
}

/** Decodes a request where it runs (worker or page). */
export function decodeRecordList(request: RecordListDecodeRequest): { result: RecordDelta; transfer: Transferable[] } {
  const delta = differOf(request.list, request.shape).decode(decoder.decode(request.body), request.base);
  return { result: delta, transfer: [delta.changedAt.buffer, ...delta.patches.map((patch) => patch.at.buffer)] };
}
