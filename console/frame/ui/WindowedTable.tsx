import { Skeleton } from "@heroui/react";
import { defaultRangeExtractor, type Range, useVirtualizer } from "@tanstack/react-virtual";
import {
  type FocusEvent,
  type KeyboardEvent,
  memo,
  type ReactNode,
  useCallback,
  useEffect,
  useLayoutEffect,
  useMemo,
  useRef,
  useState,
} from "react";
import { RecordBoundary, UNREADABLE_RECORD } from "./RecordBoundary";
import { nextRowIndex } from "./rowNavigation";

export interface WindowedColumn {
  key: string;
  header: ReactNode;
  /** Classes of the header cell: its width, its alignment, its side padding (px-3 unless given). */
  className?: string;
}

/** Data attributes a row carries, for styles and for finding it from outside. */
export type RowAttributes = Record<`data-${string}`, string | undefined>;

export interface WindowedTableProps<Row, State = undefined> {
  /** The table's accessible name. */
  label: string;
  columns: readonly WindowedColumn[];
  /** Undefined while the first answer is on its way: placeholder rows are drawn instead. */
  rows: readonly Row[] | undefined;
  rowKey: (row: Row) => string;
  /**
   * The cells of one row. Rows are memoised on their record, so this and the other functions
   * given here should be stable (defined outside the component or memoised): a new function
   * draws every row in the view again.
   */
  renderCells: (row: Row, state: State) => ReactNode;
  /**
   * What else decides how a row looks besides its record (selected, busy, a result of its
   * own), handed to `renderCells`; a row is drawn again when it changes (compared with
   * Object.is, an array entry by entry).
   */
  rowState?: (row: Row) => State;
  rowAttributes?: (row: Row) => RowAttributes;
  /** Enter on a focused row. */
  onOpen?: (row: Row) => void;
  /** The height of most rows, in pixels; rows that differ are measured. */
  rowHeight: number;
  /** The body while `rows` is undefined; three placeholder rows unless given. */
  placeholder?: ReactNode;
  /** The body of an empty table; without it an empty table shows only its header. */
  empty?: ReactNode;
  /** Classes of the table element (a minimum width, fixed layout). */
  tableClassName?: string;
  /** Classes of the scrolling box: its height above all. */
  boxClassName?: string;
}

// Rows drawn beyond each edge of the view: keyboard focus and quick scrolling land on rows that
// are already there. A freshly opened table draws only the rows in view in its first frame and
// adds these in the next: the first paint of rows (style, layout, text shaping, the first use
// of their fonts) is the costliest, and the page answers input sooner when it is split.
const OVERSCAN = 8;

/** False until `ready` and in the first painted frame after it, true from the next one on. */
function usePastFirstFrame(ready: boolean): boolean {
  const [past, setPast] = useState(false);
  useEffect(() => {
    if (!ready || past) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A timer started from an animation frame runs after that frame has been painted.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setPast(true));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [ready, past]);
  return past;
}

/**
 * A row's height as the virtualiser's resize observer reports it, after layout. Asked before
 * that (as the row is attached), the estimate stands in: reading the size then would force a
 * layout of the page in the middle of the commit.
 */
const observedHeight = (_element: Element, entry: ResizeObserverEntry | undefined) => {
  const box = entry?.borderBoxSize[0];
  return box ? Math.round(box.blockSize) : undefined;
};

interface CellsProps<Row, State> {
  row: Row;
  rowKey: string;
  state: State;
  columnCount: number;
  renderCells: (row: Row, state: State) => ReactNode;
}

const sameState = (a: unknown, b: unknown) =>
  Object.is(a, b) ||
  (Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((entry, i) => Object.is(entry, b[i])));

const sameCellsProps = <Row, State>(before: CellsProps<Row, State>, after: CellsProps<Row, State>) =>
  before.row === after.row &&
  before.rowKey === after.rowKey &&
  before.columnCount === after.columnCount &&
  before.renderCells === after.renderCells &&
  sameState(before.state, after.state);

/**
 * The cells of one row behind their own error boundary. They are drawn again only when the
 * record or its state changes, not when the row merely moves to another place in the list.
 */
const RowCells = memo(function RowCells<Row, State>({ row, rowKey, state, columnCount, renderCells }: CellsProps<Row, State>) {
  return (
    <RecordBoundary
      record={row}
      fallback={
        <td colSpan={columnCount} className="px-3 py-2 text-xs text-danger">
          {`${UNREADABLE_RECORD} · ${rowKey}`}
        </td>
      }
    >
      {renderCells(row, state)}
    </RecordBoundary>
  );
}, sameCellsProps) as <Row, State>(props: CellsProps<Row, State>) => ReactNode;

function Spacer({ height, columnCount }: { height: number; columnCount: number }) {
  if (height <= 0) return null;
  return (
    <tr aria-hidden>
      <td colSpan={columnCount} style={{ height, padding: 0, border: 0 }} />
    </tr>
  );
}

function PlaceholderRows({ columnCount }: { columnCount: number }) {
  return (
    <>
      {Array.from({ length: 3 }, (_, row) => (
        <tr key={row} className="border-b border-divider last:border-b-0" aria-hidden>
          {Array.from({ length: columnCount }, (_, col) => (
            <td key={col} className="px-3 py-3">
              <Skeleton className="h-4 w-full max-w-32 rounded" />
            </td>
          ))}
        </tr>
      ))}
    </>
  );
}

/**
 * A table whose rows are drawn only near the view: the rest are stood in for by their height,
 * so the box scrolls as if every row were there, and the table tells assistive technology its
 * full size. The header stays at the top of the box. The row that last had the keyboard focus
 * stays drawn wherever it moves, so focus is neither lost to the page while scrolling nor when
 * a drawer opened from the row hands it back. Arrow keys, Page Up/Down, Home and End move
 * between rows; Enter opens one. Without layout (as in tests) every row is drawn.
 */
export function WindowedTable<Row, State = undefined>({
  label,
  columns,
  rows,
  rowKey,
  renderCells,
  rowState,
  rowAttributes,
  onOpen,
  rowHeight,
  placeholder,
  empty,
  tableClassName = "",
  boxClassName = "max-h-[calc(100vh-16rem)]",
}: WindowedTableProps<Row, State>) {
  const boxRef = useRef<HTMLDivElement>(null);
  const headRef = useRef<HTMLTableSectionElement>(null);
  // undefined until the box has been placed in the page; false when nothing is laid out.
  const [laidOut, setLaidOut] = useState<boolean | undefined>(undefined);
  const [headHeight, setHeadHeight] = useState(0);
  const [focusedKey, setFocusedKey] = useState<string | null>(null);
  const focusAfterDraw = useRef<string | null>(null);
  const pastFirstFrame = usePastFirstFrame(laidOut === true && (rows?.length ?? 0) > 0);
  const list = useMemo(() => rows ?? [], [rows]);
  const columnCount = columns.length;

  useLayoutEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    setLaidOut(box.clientHeight > 0);
    setHeadHeight(headRef.current?.offsetHeight ?? 0);
  }, []);

  // Looked up only while a row has the focus: an index of every row would cost each answer of a
  // large list more than all the rows drawn.
  const indexOfKey = useCallback(
    (key: string) => {
      const index = list.findIndex((row) => rowKey(row) === key);
      return index < 0 ? undefined : index;
    },
    [list, rowKey],
  );
  const focusedIndex = useMemo(() => (focusedKey === null ? undefined : indexOfKey(focusedKey)), [focusedKey, indexOfKey]);

  const rangeExtractor = useCallback(
    (range: Range) => {
      const indexes = defaultRangeExtractor(range);
      if (focusedIndex === undefined || indexes.includes(focusedIndex)) return indexes;
      return [...indexes, focusedIndex].sort((a, b) => a - b);
    },
    [focusedIndex],
  );
  const getItemKey = useCallback((index: number) => rowKey(list[index]!), [list, rowKey]);
  const virtualizer = useVirtualizer({
    count: list.length,
    getScrollElement: () => boxRef.current,
    estimateSize: () => rowHeight,
    getItemKey,
    overscan: pastFirstFrame ? OVERSCAN : 0,
    scrollMargin: headHeight,
    scrollPaddingStart: headHeight,
    rangeExtractor,
    measureElement: (element, entry) => observedHeight(element, entry) ?? rowHeight,
    enabled: laidOut === true,
  });

  // A row reached by the keyboard gets the focus once it has been drawn; focusing it also brings
  // the box into the window when the page around it is scrolled away.
  useLayoutEffect(() => {
    const key = focusAfterDraw.current;
    if (key === null) return;
    const element = boxRef.current?.querySelector<HTMLElement>(`tr[data-row-key="${CSS.escape(key)}"]`);
    if (!element) return;
    focusAfterDraw.current = null;
    element.focus();
  });

  const onFocus = (event: FocusEvent) => {
    const row = (event.target as HTMLElement).closest<HTMLElement>("tr[data-row-key]");
    if (row) setFocusedKey(row.dataset["rowKey"] ?? null);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const target = event.target as HTMLElement;
    // Only the row itself: keys pressed on a button inside it belong to that button.
    if (!target.matches("tr[data-row-key]")) return;
    const index = indexOfKey(target.dataset["rowKey"]!);
    if (index === undefined) return;
    if (event.key === "Enter") {
      if (onOpen) onOpen(list[index]!);
      return;
    }
    const rowsPerPage = Math.max(1, Math.floor(((boxRef.current?.clientHeight ?? 0) - headHeight) / rowHeight) - 1);
    const next = nextRowIndex(event.key, index, list.length, rowsPerPage);
    if (next === undefined) return;
    event.preventDefault();
    const key = rowKey(list[next]!);
    focusAfterDraw.current = key;
    setFocusedKey(key);
    if (laidOut) virtualizer.scrollToIndex(next, { align: "auto" });
  };

  let body: ReactNode;
  if (rows === undefined) {
    body = placeholder ?? <PlaceholderRows columnCount={columnCount} />;
  } else if (rows.length === 0) {
    body = empty ? (
      <tr>
        <td colSpan={columnCount}>{empty}</td>
      </tr>
    ) : null;
  } else {
    const drawRow = (index: number, measured: boolean) => {
      const row = list[index]!;
      const key = rowKey(row);
      // The focus outline is drawn inside the row: outside it, the scrolling box would cut it off.
      return (
        <tr
          key={key}
          ref={measured ? virtualizer.measureElement : undefined}
          tabIndex={0}
          data-index={index}
          data-row-key={key}
          aria-rowindex={index + 2}
          className="border-b border-divider last:border-b-0 hover:bg-default-50 focus-visible:outline-offset-[-3px]!"
          {...rowAttributes?.(row)}
        >
          <RowCells row={row} rowKey={key} state={rowState?.(row) as State} columnCount={columnCount} renderCells={renderCells} />
        </tr>
      );
    };
    if (laidOut === false) body = list.map((_, index) => drawRow(index, false));
    else if (laidOut === undefined) body = null;
    else {
      const parts: ReactNode[] = [];
      let drawnTo = headHeight;
      for (const item of virtualizer.getVirtualItems()) {
        parts.push(<Spacer key={`gap:${item.index}`} height={item.start - drawnTo} columnCount={columnCount} />);
        parts.push(drawRow(item.index, true));
        drawnTo = item.end;
      }
      parts.push(<Spacer key="gap:end" height={headHeight + virtualizer.getTotalSize() - drawnTo} columnCount={columnCount} />);
      body = parts;
    }
  }

  return (
    <div ref={boxRef} className={`overflow-auto [overflow-anchor:none] ${boxClassName}`} onFocus={onFocus} onKeyDown={onKeyDown}>
      <table className={`w-full text-sm ${tableClassName}`} aria-label={label} aria-rowcount={list.length + 1} aria-busy={rows === undefined || undefined}>
        <thead ref={headRef} className="sticky top-0 z-10 bg-content1 shadow-[0_1px_0_0_hsl(var(--heroui-divider)/.15)]">
          <tr aria-rowindex={1} className="text-left text-xs text-default-500">
            {columns.map((column) => (
              <th key={column.key} className={`py-2 font-normal ${column.className ?? "px-3"}`}>
                {column.header}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{body}</tbody>
      </table>
    </div>
  );
}
