import { decodingChannel } from "../workers/decodingChannel";
import { applyRecordDelta, type RecordDelta, type RecordListShape } from "./recordDelta";
import { decodeRecordList, type RecordListDecodeRequest } from "./recordListDecodeRequest";

// One worker for every list, started with the first answer; where none can run, answers are
// decoded in the page itself.
const decode = decodingChannel<RecordListDecodeRequest, RecordDelta>(
  () => new Worker(new URL("./recordListWorker.ts", import.meta.url), { type: "module" }),
  (request) => decodeRecordList(request).result,
);

// The number of the decoded answer each list was made from.
const answerNumber = new WeakMap<readonly unknown[], number>();

/** A list route: what to call it (its path and filters), how to read its body, where its records are. */
export interface RecordListSource {
  list: string;
  read: () => Promise<ArrayBuffer>;
  shape: RecordListShape;
}

/**
 * Reads a list and merges it into `previous` (what the cache holds for it): records that did
 * not change stay the objects they were, so only the rows whose records moved draw again. Use
 * it with the query's own structural sharing off; it does that sharing itself.
 */
export async function loadRecordList<T>({ list, read, shape }: RecordListSource, previous: readonly T[] | undefined): Promise<T[]> {
  const body = await read();
  const base = previous ? (answerNumber.get(previous) ?? null) : null;
  const delta = await decode({ list, shape, body, base });
  const next = applyRecordDelta(previous, delta, shape);
  answerNumber.set(next, delta.seq);
  return next;
}
