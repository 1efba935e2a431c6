/**
 * The React keys of the rows drawn. A row is keyed by its place in the list, not by its task:
 * under a burst each new list moves every task down by the tasks that arrived, and keyed by
 * task every row in view would be built anew. Keyed by place, each task is written into the
 * elements already drawn there, whose style, layout and spinning icons mostly stay as they
 * were. The focused task keeps the key it had wherever it moves, so its element, and the
 * keyboard focus in it, go with it; the row now at that key's place takes the focused row's.
 * When the focused task has left the list, the row at its key's place is built anew, so the
 * focus is not left on a row that shows another task.
 */
export function rowKeys(
  drawn: readonly { id: string; index: number }[],
  focused: { id: string; key: string } | undefined,
): Map<string, string> {
  const keys = new Map(drawn.map(({ id, index }) => [id, `row:${index}`]));
  if (!focused) return keys;
  const placeKey = keys.get(focused.id);
  if (placeKey === focused.key) return keys;
  for (const [id, key] of keys) {
    if (key === focused.key) {
      keys.set(id, placeKey ?? `task:${id}`);
      break;
    }
  }
  if (placeKey !== undefined) keys.set(focused.id, focused.key);
  return keys;
}
