import { defaultRangeExtractor, type Range, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";
import { type FocusEvent, type KeyboardEvent, useCallback, useLayoutEffect, useMemo, useRef, useState } from "react";
import type { UtilSample } from "../api/types";
import { useScrolledListPlace } from "../queue/useScrolledListPlace";
import { type DestroyInstance, NodePoolRow } from "./NodePoolRow";
import type { NodeLoad, NodeRecord } from "./poolView";

// A closed row at full width; open rows and wrapped lines are measured once drawn.
const ROW_HEIGHT = 49;
// Rows drawn beyond each edge of the view, so arrow keys and quick scrolling land on drawn rows.
const OVERSCAN = 8;
const NO_SAMPLES: readonly UtilSample[] = [];

/**
 * Rows are measured by the virtualiser's resize observer, which reports sizes after layout.
 * Asked before that (as a row is attached), the size known so far stands in: reading it then
 * would lay out the page in the middle of the commit.
 */
const measureRow = (element: Element, entry: ResizeObserverEntry | undefined, instance: Virtualizer<HTMLElement, Element>) => {
  const box = entry?.borderBoxSize[0];
  if (box) return Math.round(box.blockSize);
  return instance.measurementsCache[instance.indexFromElement(element)]?.size ?? ROW_HEIGHT;
};

/**
 * The rows to draw: those near the view, and the focused one wherever it is. Made outside the
 * list so that the function, which the virtualiser keeps while the focus stays, holds only that
 * index: one made in a render would hold that render's whole scope, its node list included.
 */
const rangeKeeping = (focusedIndex: number | undefined) => (range: Range) => {
  const indexes = defaultRangeExtractor(range);
  if (focusedIndex === undefined || indexes.includes(focusedIndex)) return indexes;
  return [...indexes, focusedIndex].sort((a, b) => a - b);
};

interface NodePoolListProps {
  nodes: readonly NodeRecord[];
  loadOf: (nodeId: string) => NodeLoad;
  samplesOf: (nodeId: string) => readonly UtilSample[];
  openByDefault: boolean;
  /** Nodes opened or closed against the default. */
  flipped: ReadonlySet<string>;
  onToggle: (nodeId: string) => void;
  onDestroy: DestroyInstance;
}

/**
 * The nodes with only the rows near the view in the page; spacers above and below stand in for
 * the rest, so the content area scrolls as if all were there. The row that last had the keyboard
 * focus stays drawn wherever it scrolls to. ↑ / ↓ (and Home / End) move between the rows'
 * buttons, bringing the next row into view first. Without a scrolling container (no layout, as
 * in unit tests) every row is drawn.
 */
export function NodePoolList({ nodes, loadOf, samplesOf, openByDefault, flipped, onToggle, onDestroy }: NodePoolListProps) {
  const listRef = useRef<HTMLDivElement>(null);
  const { scroller, listTop } = useScrolledListPlace(listRef);
  const [focusedId, setFocusedId] = useState<string | null>(null);
  const pendingFocus = useRef<string | null>(null);

  let focusedIndex: number | undefined;
  if (focusedId !== null) {
    const index = nodes.findIndex((node) => node.nodeId === focusedId);
    focusedIndex = index < 0 ? undefined : index;
  }
  const rangeExtractor = useMemo(() => rangeKeeping(focusedIndex), [focusedIndex]);

  // A new key function makes the virtualiser lay out every node again: keep it while the list stands.
  const getItemKey = useCallback((index: number) => nodes[index]!.nodeId, [nodes]);
  const virtualizer = useVirtualizer({
    count: nodes.length,
    getScrollElement: () => scroller ?? null,
    estimateSize: () => ROW_HEIGHT,
    getItemKey,
    overscan: OVERSCAN,
    scrollMargin: listTop,
    rangeExtractor,
    measureElement: measureRow,
    enabled: Boolean(scroller),
  });

  // A row reached by the keyboard gets the focus once it is drawn.
  useLayoutEffect(() => {
    const id = pendingFocus.current;
    if (id === null) return;
    const button = listRef.current?.querySelector<HTMLElement>(`[data-node-pool="${CSS.escape(id)}"] [data-node-toggle]`);
    if (button) {
      pendingFocus.current = null;
      button.focus({ preventScroll: true });
    }
  });

  const moveFocus = (index: number) => {
    const target = nodes[Math.max(0, Math.min(nodes.length - 1, index))];
    if (!target) return;
    pendingFocus.current = target.nodeId;
    setFocusedId(target.nodeId);
    if (scroller) virtualizer.scrollToIndex(nodes.indexOf(target), { align: "auto" });
    else listRef.current?.querySelector<HTMLElement>(`[data-node-pool="${CSS.escape(target.nodeId)}"] [data-node-toggle]`)?.focus();
  };

  const onKeyDown = (event: KeyboardEvent) => {
    const toggle = (event.target as HTMLElement).closest("[data-node-toggle]");
    if (!toggle || focusedIndex === undefined) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step !== undefined) moveFocus(focusedIndex + step);
    else if (event.key === "Home") moveFocus(0);
    else if (event.key === "End") moveFocus(nodes.length - 1);
    else return;
    event.preventDefault();
  };

  const onFocus = (event: FocusEvent) => {
    const row = (event.target as HTMLElement).closest<HTMLElement>("[data-node-pool]");
    if (row) setFocusedId(row.dataset["nodePool"] ?? null);
  };

  // Only an open row draws its history, so a new minute of samples leaves closed rows alone.
  const row = (node: NodeRecord) => {
    const open = openByDefault !== flipped.has(node.nodeId);
    return (
      <NodePoolRow
        node={node}
        load={loadOf(node.nodeId)}
        samples={open ? samplesOf(node.nodeId) : NO_SAMPLES}
        expanded={open}
        onToggle={onToggle}
        onDestroy={onDestroy}
      />
    );
  };

  if (scroller === null) {
    return (
      <div ref={listRef} onFocus={onFocus} onKeyDown={onKeyDown}>
        {nodes.map((node) => (
          <div key={node.nodeId}>{row(node)}</div>
        ))}
      </div>
    );
  }
  const items = scroller ? virtualizer.getVirtualItems() : [];
  const total = virtualizer.getTotalSize();
  const drawn: React.ReactNode[] = [];
  let end = listTop;
  for (const item of items) {
    if (item.start > end) drawn.push(<div key={`gap:${item.index}`} aria-hidden style={{ height: item.start - end }} />);
    drawn.push(
      <div key={item.key} data-index={item.index} ref={virtualizer.measureElement}>
        {row(nodes[item.index]!)}
      </div>,
    );
    end = item.end;
  }
  const after = total + listTop - end;
  return (
    <div ref={listRef} onFocus={onFocus} onKeyDown={onKeyDown}>
      {drawn}
      {after > 0 ? <div aria-hidden style={{ height: after }} /> : null}
    </div>
  );
}
