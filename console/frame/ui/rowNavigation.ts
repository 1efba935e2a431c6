/**
 * The row a key moves to from row `index` of `count` (undefined for any other key, or when
 * the move goes nowhere): one row with the arrows, `page` rows with Page Up/Down, the first and
 * last row with Home and End.
 */
export function nextRowIndex(key: string, index: number, count: number, page: number): number | undefined {
  const last = count - 1;
  const moves: Record<string, number> = {
    ArrowDown: Math.min(last, index + 1),
    ArrowUp: Math.max(0, index - 1),
    PageDown: Math.min(last, index + page),
    PageUp: Math.max(0, index - page),
    Home: 0,
    End: last,
  };
  const next = moves[key];
  return next === undefined || next === index || count === 0 ? undefined : next;
}
