import { matchScore, queryWords } from "./fuzzyMatch";
import type { IndexedEntry, PaletteEntry, ResultGroup } from "./paletteEntries";

export interface ResultSection {
  group: ResultGroup | "recent";
  entries: PaletteEntry[];
}

/** Enough to pick from; more would only make a long list to scroll. */
export const RESULTS_PER_GROUP = 8;

const ORDER: ResultGroup[] = ["page", "node", "vm", "task", "binary"];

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

export interface PaletteSources {
  pages: readonly IndexedEntry[];
  entities: readonly IndexedEntry[];
  recent: readonly PaletteEntry[];
}

/**
 * One query's search, done in slices: `step` scans until its `stop` says the slice is over, so
 * a long scan never holds the page for long. `sections` is the result once `done`.
 */
export interface SearchJob {
  readonly done: boolean;
  readonly sections: ResultSection[];
  step(stop: () => boolean): void;
}

/** How many records are scanned between two looks at the clock. */
const SLICE_CHECK_EVERY = 128;

const finished = (sections: ResultSection[]): SearchJob => ({ done: true, sections, step: () => undefined });

function scanJob(words: string[], candidates: readonly IndexedEntry[], cap: number, onDone: (matched: IndexedEntry[]) => void): SearchJob {
  const best = new Map<ResultGroup, Scored[]>(ORDER.map((group) => [group, []]));
  const matched: IndexedEntry[] = [];
  let next = 0;
  const job = {
    done: false,
    sections: [] as ResultSection[],
    step(stop: () => boolean) {
      while (next < candidates.length) {
        const item = candidates[next++]!;
        const score = matchScore(words, item.text);
        if (score !== null) {
          matched.push(item);
          keepBest(best.get(item.entry.kind)!, { entry: item.entry, score }, cap);
        }
        if (next % SLICE_CHECK_EVERY === 0 && stop()) return;
      }
      job.done = true;
      job.sections = ORDER.filter((group) => best.get(group)!.length > 0).map((group) => ({
        group,
        entries: best.get(group)!.map((scored) => scored.entry),
      }));
      onDone(matched);
    },
  };
  return job;
}

/**
 * Starts searches for the palette. It remembers what the last finished query matched: typing on
 * adds letters or words, which can only narrow the matches, so the next query scans those
 * rather than every record. An empty query lists the recently opened items, then the pages.
 */
export function createPaletteSearch(cap = RESULTS_PER_GROUP) {
  let last: { query: string; sources: PaletteSources; matched: IndexedEntry[] } | undefined;
  return (query: string, sources: PaletteSources): SearchJob => {
    const normalised = query.toLowerCase().trimStart();
    const words = queryWords(normalised);
    if (words.length === 0) {
      const sections: ResultSection[] = [];
      if (sources.recent.length > 0) sections.push({ group: "recent", entries: [...sources.recent] });
      sections.push({ group: "page", entries: sources.pages.map((item) => item.entry) });
      return finished(sections);
    }
    const narrowing = last && last.sources === sources && normalised.startsWith(last.query);
    const candidates = narrowing ? last!.matched : [...sources.pages, ...sources.entities];
    return scanJob(words, candidates, cap, (matched) => (last = { query: normalised, sources, matched }));
  };
}

/** The whole result list for a query at once: per group the best matches, groups in a fixed order. */
export function searchPalette(query: string, sources: PaletteSources, cap = RESULTS_PER_GROUP): ResultSection[] {
  const job = createPaletteSearch(cap)(query, sources);
  job.step(() => false);
  return job.sections;
}
