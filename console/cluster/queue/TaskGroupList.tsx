import { Skeleton } from "@heroui/react";
import { defaultRangeExtractor, type Range, useVirtualizer } from "@tanstack/react-virtual";
import { Inbox } from "lucide-react";
import { type FocusEvent, memo, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import { EmptyState, RecordBoundary, UNREADABLE_RECORD } from "../../frame/ui";
import type { TaskRecord } from "../api/types";
import { rowKeys } from "./rowKeys";
import { useScrolledListPlace } from "./useScrolledListPlace";
import { flattenGroups, limitDrawnTasks, windowGroups } from "./taskListWindow";
import type { AgeGroup } from "./taskGrouping";
import { TASK_ROW_HEIGHT, TaskRow, type TaskRowActions } from "./TaskRow";
import { useRowsPerFrame } from "./useRowsPerFrame";

const HEADING_HEIGHT = 25;
// Rows drawn beyond each edge of the view, so that quick scrolling lands on rows that are
// already there (the focused row is kept drawn anyway). Few: under a burst of events every
// list brings new tasks to the top and all the rows drawn are built anew.
const OVERSCAN = 4;
// Rows a freshly opened list draws in its first frame, and how many more in each next one.
const FIRST_FRAME_ROWS = 6;
const ROWS_PER_FRAME = 8;

/**
 * Headings are measured by the virtualiser's resize observer, which reports sizes after layout.
 * Asked before that (as a heading is attached), the estimate stands in: reading the size then
 * would force a layout of the page in the middle of the commit.
 */
const measureHeading = (_element: Element, entry: ResizeObserverEntry | undefined) => {
  const box = entry?.borderBoxSize[0];
  return box ? Math.round(box.blockSize) : HEADING_HEIGHT;
};

interface TaskGroupListProps {
  loading: boolean;
  tasks: TaskRecord[] | undefined;
  groups: AgeGroup[];
  actions: TaskRowActions;
}

// The page renders again whenever a fetch starts or ends; the list only when its props change.
export const TaskGroupList = memo(function TaskGroupList({ loading, tasks, groups, actions }: TaskGroupListProps) {
  if (loading) {
    return (
      <div aria-busy="true" className="space-y-2 p-3">
        {Array.from({ length: 7 }, (_, i) => (
          <Skeleton key={i} className="h-7 w-full rounded-md" />
        ))}
      </div>
    );
  }
  if (!tasks || tasks.length === 0) {
    return <EmptyState Icon={Inbox} title="暂无任务" description="当任务派发后,事件会自动冒泡到这里(SSE 实时)" />;
  }
  return <WindowedGroups groups={groups} actions={actions} />;
});

/**
 * A row with its own error boundary. It renders again only when the task drawn in it changes:
 * the cached list keeps unchanged records identical between fetches (see shareTasksById), and
 * the actions are stable.
 */
const QueueRow = memo(function QueueRow({ task, actions }: { task: TaskRecord; actions: TaskRowActions }) {
  return (
    <RecordBoundary
      record={task}
      fallback={<div className="border-b border-divider px-3 py-1.5 text-xs text-danger">{`${UNREADABLE_RECORD} · ${String(task.id)}`}</div>}
    >
      <TaskRow task={task} actions={actions} />
    </RecordBoundary>
  );
});

/**
 * The groups with only the rows near the view in the page; the rest are stood in for by their
 * height, so the page scrolls as if all were there. Headings are always drawn, which keeps
 * them pinned while their rows scroll. The row that last had the keyboard focus stays drawn
 * wherever it moves, so focus is neither lost to the page nor lost when a drawer closes.
 * Without a scrolling container (no layout, as in tests) every row is drawn.
 */
function WindowedGroups({ groups, actions }: { groups: AgeGroup[]; actions: TaskRowActions }) {
  const listRef = useRef<HTMLDivElement>(null);
  const { scroller, listTop } = useScrolledListPlace(listRef);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const [focusInside, setFocusInside] = useState(false);
  const flat = useMemo(() => flattenGroups(groups), [groups]);

  const focusedIndex = focusedId === null ? undefined : flat.indexOfTask.get(focusedId);
  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (focusedIndex === undefined || indexes.includes(focusedIndex)) return indexes;
      return [...indexes, focusedIndex].sort((a, b) => a - b);
    },
    [focusedIndex],
  );
  const getItemKey = useCallback((index: number) => flat.keys[index]!, [flat]);

  const virtualizer = useVirtualizer({
    count: flat.keys.length,
    getScrollElement: () => scroller ?? null,
    estimateSize: (index) => (flat.headings.has(index) ? HEADING_HEIGHT : TASK_ROW_HEIGHT),
    getItemKey,
    overscan: OVERSCAN,
    scrollMargin: listTop,
    rangeExtractor,
    measureElement: measureHeading,
    enabled: Boolean(scroller),
  });
  const inWindow = scroller ? virtualizer.getVirtualItems().map((item) => item.index) : [];
  const rowLimit = useRowsPerFrame(FIRST_FRAME_ROWS, ROWS_PER_FRAME, inWindow.length);

  let drawn: ReadonlySet<number> | undefined;
  if (scroller === undefined) drawn = new Set();
  else if (scroller !== null) {
    drawn = limitDrawnTasks(inWindow, flat.headings, virtualizer.range?.startIndex ?? 0, rowLimit, focusedIndex);
  }
  const windows = windowGroups(groups, drawn);
  const drawnTasks = windows.flatMap((group) => group.parts.flatMap((part) => (part.kind === "task" ? [{ id: part.task.id, index: part.index }] : [])));
  // The keys of the last committed list: the focused task's is kept from one list to the next.
  const committedKeys = useRef(new Map<string, string>());
  const focusedKey = focusedId === null ? undefined : committedKeys.current.get(focusedId);
  const keys = rowKeys(drawnTasks, focusedId === null || focusedKey === undefined ? undefined : { id: focusedId, key: focusedKey }, focusInside);
  useLayoutEffect(() => {
    committedKeys.current = keys;
  });

  const onFocus = (event: FocusEvent) => {
    const row = (event.target as HTMLElement).closest<HTMLElement>("[data-task-id]");
    if (row) setFocusedId(row.dataset["taskId"] ?? null);
    setFocusInside(true);
  };
  // The window losing the focus leaves it on the row, to come back to.
  const onBlur = (event: FocusEvent) => {
    if (event.relatedTarget === null && !document.hasFocus()) return;
    if (!listRef.current?.contains(event.relatedTarget as Node | null)) setFocusInside(false);
  };

  return (
    <div ref={listRef} onFocus={onFocus} onBlur={onBlur}>
      {windows.map((group) => (
        <section key={group.heading} aria-label={group.heading}>
          <h2
            ref={scroller ? virtualizer.measureElement : undefined}
            data-index={group.headingIndex}
            className="sticky top-0 z-10 border-b border-divider bg-content2 px-3 py-1 text-xs font-medium text-default-600"
          >
            {`${group.heading} · ${group.count}`}
          </h2>
          {group.parts.map((part) =>
            part.kind === "task" ? (
              <QueueRow key={keys.get(part.task.id)} task={part.task} actions={actions} />
            ) : (
              <div key={`gap:${part.from}`} aria-hidden style={{ height: part.rows * TASK_ROW_HEIGHT }} />
            ),
          )}
        </section>
      ))}
    </div>
  );
}
