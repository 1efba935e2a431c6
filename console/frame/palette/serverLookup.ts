import { authorizedFetch } from "../api/authorizedFetch";
import { nodeEntry, taskEntry, vmEntry, type IndexedEntry } from "./paletteEntries";

// Asks the control plane for a node, VM or task by an id the console does not hold. A missing
// record is not a failure; anything else is, and the palette says so in its list.

export type LookupOutcome = { found: IndexedEntry[] } | { failed: string };

const SOURCES: { path: (id: string) => string; toEntry: (record: never) => IndexedEntry }[] = [
  { path: (id) => `/buyer/cluster/nodes/${id}`, toEntry: nodeEntry },
  { path: (id) => `/buyer/cluster/vm-fleet/${id}`, toEntry: vmEntry },
  { path: (id) => `/buyer/cluster/tasks/${id}`, toEntry: taskEntry },
];

/** An id worth asking for: one word, no spaces, long enough not to be a stray letter or two. */
export const looksLikeId = (query: string): boolean => /^[\w.:-]{4,128}$/.test(query.trim());

async function lookUpOne(path: string, signal: AbortSignal): Promise<unknown> {
  const response = await authorizedFetch(path, { signal });
  if (response.status === 404) return null;
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response.json();
}

export async function lookUpId(id: string, signal: AbortSignal): Promise<LookupOutcome> {
  const encoded = encodeURIComponent(id.trim());
  const answers = await Promise.allSettled(SOURCES.map((source) => lookUpOne(source.path(encoded), signal)));
  const found: IndexedEntry[] = [];
  let failure: string | undefined;
  answers.forEach((answer, i) => {
    if (answer.status === "rejected") failure ??= answer.reason instanceof Error ? answer.reason.message : String(answer.reason);
    else if (typeof answer.value === "object" && answer.value !== null && typeof (answer.value as { id?: unknown }).id === "string") {
      found.push(SOURCES[i]!.toEntry(answer.value as never));
    }
  });
  // Found somewhere is enough; a failure matters only when nothing answered with the record.
  return found.length > 0 || failure === undefined ? { found } : { failed: failure };
}
