// Forgiving matching for the command palette. Each word of the query must appear in the text as
// a subsequence (letters in order, gaps allowed); the words themselves may come in any order.
// Matches at the start of the text or of a word, and runs of adjacent letters, rank higher.

const PREFIX_BONUS = 4;
const BOUNDARY_BONUS = 8;
/** A letter right after the previous one carries its run's bonus plus this much. */
const ADJACENT_BONUS = 2;
const GAP_START_PENALTY = 3;
const MAX_GAP_PENALTY = 8;

const SEPARATORS = " -_./:·,()[]#@";
const isAscii = (ch: string) => ch.charCodeAt(0) < 128;

function atBoundary(text: string, index: number): boolean {
  if (index === 0) return true;
  const before = text[index - 1]!;
  // A separator, or a switch between Latin letters and Chinese text, starts a word.
  return SEPARATORS.includes(before) || isAscii(before) !== isAscii(text[index]!);
}

/** The score of one word in `text` with its first letter matched at `start`, or -1. */
function scoreFrom(word: string, text: string, start: number): number {
  let score = 0;
  let previous = -1;
  let runBonus = 0;
  let at = start;
  for (let i = 0; i < word.length; i++) {
    const found = i === 0 ? at : text.indexOf(word[i]!, at);
    if (found < 0) return -1;
    if (previous >= 0 && found === previous + 1) {
      // A run keeps the bonus of the letter it started on, so "node" in "node-a1" beats "n-o-d-e".
      score += 1 + runBonus + ADJACENT_BONUS;
    } else {
      if (previous >= 0) score -= Math.min(GAP_START_PENALTY + (found - previous - 2), MAX_GAP_PENALTY);
      runBonus = atBoundary(text, found) ? BOUNDARY_BONUS : 0;
      score += 1 + runBonus + (found === 0 ? PREFIX_BONUS : 0);
    }
    previous = found;
    at = found + 1;
  }
  return score;
}

function scoreWord(word: string, text: string): number {
  const first = text.indexOf(word[0]!);
  if (first < 0) return -1;
  let best = scoreFrom(word, text, first);
  if (best < 0) return -1;
  // The left-most start is not always the best run: try the later starts of a word as well.
  for (let start = text.indexOf(word[0]!, first + 1); start >= 0; start = text.indexOf(word[0]!, start + 1)) {
    if (!atBoundary(text, start)) continue;
    const score = scoreFrom(word, text, start);
    if (score > best) best = score;
  }
  return best;
}

/** Splits a query into lower-case words; an empty list matches everything. */
export function queryWords(query: string): string[] {
  return query.toLowerCase().split(/\s+/).filter(Boolean);
}

/** The score of `text` (already lower case) for the query's words, or null when one is missing. */
export function matchScore(words: readonly string[], text: string): number | null {
  let total = 0;
  for (const word of words) {
    const score = scoreWord(word, text);
    if (score < 0) return null;
    total += score;
  }
  return total;
}
