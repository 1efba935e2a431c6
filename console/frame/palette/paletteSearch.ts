import { matchScore, queryWords } from "./fuzzyMatch";
import type { IndexedEntry, PaletteEntry, ResultGroup } from "./paletteEntries";

export interface ResultSection {
  group: ResultGroup | "recent";
  entries: PaletteEntry[];
}

/** Enough to pick from; more would only make a long list to scroll. */
export const RESULTS_PER_GROUP = 8;

const ORDER: ResultGroup[] = ["page", "node", "vm", "task"];

interface Scored {
  entry: PaletteEntry;
  score: number;
}

const better = (a: Scored, b: Scored) =>
  a.score !== b.score ? a.score > b.score : a.entry.title.length !== b.entry.title.length ? a.entry.title.length < b.entry.title.length : a.entry.title < b.entry.title;

/** Keeps the best `cap` in order; cheaper than sorting thousands of matches. */
function keepBest(best: Scored[], candidate: Scored, cap: number): void {
  if (best.length === cap && !better(candidate, best[cap - 1]!)) return;
  let at = best.length;
  while (at > 0 && better(candidate, best[at - 1]!)) at--;
  best.splice(at, 0, candidate);
  if (best.length > cap) best.pop();
}

/**
 * The palette's result list for a query: per group the best matches, groups in a fixed order.
 * An empty query lists the recently opened items, then the pages.
 */
export function searchPalette(
  query: string,
  sources: { pages: readonly IndexedEntry[]; entities: readonly IndexedEntry[]; recent: readonly PaletteEntry[] },
  cap = RESULTS_PER_GROUP,
): ResultSection[] {
  const words = queryWords(query);
  if (words.length === 0) {
    const sections: ResultSection[] = [];
    if (sources.recent.length > 0) sections.push({ group: "recent", entries: [...sources.recent] });
    sections.push({ group: "page", entries: sources.pages.map((item) => item.entry) });
    return sections;
  }
  const best = new Map<ResultGroup, Scored[]>(ORDER.map((group) => [group, []]));
  for (const list of [sources.pages, sources.entities]) {
    for (const item of list) {
      const score = matchScore(words, item.text);
      if (score !== null) keepBest(best.get(item.entry.kind)!, { entry: item.entry, score }, cap);
    }
  }
  return ORDER.filter((group) => best.get(group)!.length > 0).map((group) => ({
    group,
    entries: best.get(group)!.map((scored) => scored.entry),
  }));
}
