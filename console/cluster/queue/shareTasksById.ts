import { replaceEqualDeep } from "@tanstack/react-query";
import type { TaskList } from "../api/types";

/**
 * Merges a freshly fetched task list into the cached one so that every record whose content
 * did not change stays the very object it was. The query cache's own sharing pairs records by
 * position, so one new task at the top of the list made every record below it look changed and
 * every row render again; pairing them by id lets memoised rows skip unchanged tasks.
 * The cached list itself is kept when nothing changed at all.
 */
export function shareTasksById(previous: TaskList | undefined, next: TaskList): TaskList {
  if (!previous) return next;
  const before = new Map(previous.tasks.map((task) => [task.id, task]));
  let unchanged = previous.tasks.length === next.tasks.length;
  const tasks = next.tasks.map((task, index) => {
    const earlier = before.get(task.id);
    const shared = earlier === undefined ? task : replaceEqualDeep(earlier, task);
    if (shared !== previous.tasks[index]) unchanged = false;
    return shared;
  });
  return { ...next, tasks: unchanged ? previous.tasks : tasks };
}
