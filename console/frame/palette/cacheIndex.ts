import type { Query, QueryClient } from "@tanstack/react-query";
import { kindLabel, platformLabel } from "../../platform/browser-binaries/binaryTables";
import { binaryEntry, nodeEntry, taskEntry, vmEntry, type IndexedEntry } from "./paletteEntries";

// Reads the records the cluster views keep in the query cache. An answer is indexed once and
// remembered by identity, so typing never rebuilds the index of a list that did not change.

const indexed = new WeakMap<object, IndexedEntry[]>();

const hasId = (value: unknown): value is { id: string } =>
  typeof value === "object" && value !== null && typeof (value as { id?: unknown }).id === "string";
const isBinary = (value: unknown): boolean =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as { kind?: unknown }).kind === "string" &&
  typeof (value as { platform?: unknown }).platform === "string";

function recordsOf(data: unknown, field: string): unknown[] {
  if (Array.isArray(data)) return data;
  if (typeof data !== "object" || data === null) return [];
  const list = (data as Record<string, unknown>)[field];
  return Array.isArray(list) ? list : [data];
}

type Reader = (data: unknown) => IndexedEntry[];

const listReader =
  (field: string, toEntry: (record: never) => IndexedEntry, usable: (value: unknown) => boolean = hasId): Reader =>
  (data) =>
    recordsOf(data, field).filter(usable).map((record) => toEntry(record as never));

const namedBinary = (binary: { kind: string; platform: string; version?: string }) =>
  binaryEntry(binary, { kind: kindLabel(binary.kind), platform: platformLabel(binary.platform) });

/** Where the palette keeps the browser-binary manifest it reads (its page keeps its own copy). */
export const BINARY_MANIFEST_KEY = ["platform", "browser-binaries"] as const;

/** Which cached answers hold which records, by the start of their cache key. */
function readerFor(key: readonly unknown[]): Reader | undefined {
  const [head, second] = key;
  if (head === "cluster" && second === "nodes") return listReader("nodes", nodeEntry);
  if (head === "cluster" && (second === "vm-fleet" || second === "vm-detail")) return listReader("vms", vmEntry);
  if (head === "cluster" && second === "tasks") return listReader("tasks", taskEntry);
  if (typeof head === "string" && head.startsWith("cluster.tasks.")) return listReader("tasks", taskEntry);
  if (head === BINARY_MANIFEST_KEY[0] && second === BINARY_MANIFEST_KEY[1]) return listReader("binaries", namedBinary, isBinary);
  return undefined;
}

function entriesOf(query: Query): IndexedEntry[] {
  const data = query.state.data;
  if (typeof data !== "object" || data === null) return [];
  const reader = readerFor(query.queryKey);
  if (!reader) return [];
  let entries = indexed.get(data);
  if (!entries) {
    entries = reader(data);
    indexed.set(data, entries);
  }
  return entries;
}

/**
 * Every node, VM and task in the cache, once each. Newer answers win, so a record shows as
 * the latest list has it.
 */
export function cachedEntities(client: QueryClient): IndexedEntry[] {
  const queries = [...client.getQueryCache().getAll()].sort((a, b) => a.state.dataUpdatedAt - b.state.dataUpdatedAt);
  const byKey = new Map<string, IndexedEntry>();
  for (const query of queries) for (const item of entriesOf(query)) byKey.set(item.entry.key, item);
  return [...byKey.values()];
}
