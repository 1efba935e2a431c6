import { replaceEqualDeep } from "@tanstack/react-query";

/**
 * A fresh list with every record whose content did not change replaced by the very object the
 * previous list held, paired by id. The query cache's own sharing pairs records by position, so
 * one record more near the top made every record below it look new and every row draw again.
 * The previous list itself comes back when nothing changed at all.
 */
export function shareRecordsById<T>(previous: readonly T[] | undefined, next: readonly T[], idOf: (record: T) => string): T[] {
  if (!previous) return next as T[];
  const before = new Map(previous.map((record) => [idOf(record), record]));
  let unchanged = previous.length === next.length;
  const shared = next.map((record, index) => {
    const earlier = before.get(idOf(record));
    const kept = earlier === undefined ? record : replaceEqualDeep(earlier, record);
    if (kept !== previous[index]) unchanged = false;
    return kept;
  });
  return unchanged ? (previous as T[]) : shared;
}
