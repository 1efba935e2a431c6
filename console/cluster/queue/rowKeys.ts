/** The focused task and the key its row had when last drawn. */
export interface FocusedRow {
  id: string;
  key: string;
}

/**
 * The React keys of the rows drawn.
 *
 * While the keyboard focus is elsewhere, a row is keyed by its place in the list: under a burst
 * each new list moves every task down by the tasks that arrived, and keyed by task every row in
 * view would be built anew. Keyed by place, each task is written into the elements already
 * drawn there, whose style, layout and spinning icons mostly stay as they were.
 *
 * While the focus is in the list, rows are keyed by task. A browser drops the focus from an
 * element that is moved, and keyed by place the focused row would be moved past the others
 * with every list; keyed by task, new rows are added around it and it stays where it is.
 *
 * Either way the focused task keeps the key it had, so its element, and the focus (or the place
 * a drawer gives the focus back to), go with it. Keyed by place, the row now at that key's place
 * takes the focused row's; when the focused task has left the list, that row is built anew, so
 * the focus does not come back to a row that shows another task.
 */
export function rowKeys(drawn: readonly { id: string; index: number }[], focused: FocusedRow | undefined, byTask: boolean): Map<string, string> {
  const keys = new Map(drawn.map(({ id, index }) => [id, byTask ? `task:${id}` : `row:${index}`]));
  if (!focused) return keys;
  const ownKey = keys.get(focused.id);
  if (ownKey === focused.key) return keys;
  if (!byTask) {
    for (const [id, key] of keys) {
      if (key === focused.key) {
        keys.set(id, ownKey ?? `task:${id}`);
        break;
      }
    }
  }
  if (ownKey !== undefined) keys.set(focused.id, focused.key);
  return keys;
}
