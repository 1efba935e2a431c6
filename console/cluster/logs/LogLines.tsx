import { Button } from "@heroui/react";
import { useVirtualizer, type VirtualItem } from "@tanstack/react-virtual";
import { ArrowDown } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useRef, type ClipboardEvent, type Key, type KeyboardEvent } from "react";
import type { FollowAction, FollowState } from "./followState";
import { unseenCount } from "./followState";
import { LogLineRow } from "./LogLineRow";
import { logLineText, type KeptLine } from "./logRules";

const ROW_HEIGHT = 24;
// Closer than this to the end counts as "at the newest line".
const BOTTOM_SLACK = 8;

interface LogLinesProps {
  lines: readonly KeptLine[];
  keyword: string;
  wrap: boolean;
  follow: FollowState;
  dispatch: (action: FollowAction) => void;
}

/** First index whose line arrived at or after `seq` (lines are in arrival order). */
function indexFrom(lines: readonly KeptLine[], seq: number): number {
  let lo = 0;
  let hi = lines.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (lines[mid]!.seq < seq) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * The React key of a rendered row. Rows of fixed height are recycled by their place among the
 * rendered ones, so a re-read that shifts every line by a page rewrites the texts of a few dozen
 * rows instead of replacing them, and a scroll by one row rewrites one. Wrapped rows are measured,
 * and a measurement belongs to its line, so they stay keyed by line.
 */
function rowSlot(item: VirtualItem, rendered: number, wrap: boolean): Key {
  return wrap ? item.key : item.index % rendered;
}

/**
 * The tail itself: only the rows in view are in the page. While following, every new batch
 * scrolls to the newest line; scrolling up pauses, and the first line in view then stays put
 * while lines arrive or old ones are dropped.
 */
export function LogLines({ lines, keyword, wrap, follow, dispatch }: LogLinesProps) {
  const scrollRef = useRef<HTMLDivElement>(null);
  const lastTop = useRef(0);
  const topSeq = useRef<number | null>(null);
  const newestSeq = lines.at(-1)?.seq ?? -1;

  const virtualizer = useVirtualizer({
    count: lines.length,
    getScrollElement: () => scrollRef.current,
    estimateSize: () => ROW_HEIGHT,
    getItemKey: (index) => lines[index]!.seq,
    overscan: 12,
  });

  useEffect(() => {
    virtualizer.measure();
  }, [wrap, virtualizer]);

  // The line at the top edge of the box (rows above it are rendered but out of view).
  const firstInView = useCallback(() => {
    const top = scrollRef.current?.scrollTop ?? 0;
    const item = virtualizer.getVirtualItems().find((candidate) => candidate.end > top);
    return item ? lines[item.index] : undefined;
  }, [virtualizer, lines]);

  // Keep the view where the operator wants it once the new rows are laid out.
  useLayoutEffect(() => {
    if (lines.length === 0) return;
    if (follow.following) {
      virtualizer.scrollToIndex(lines.length - 1, { align: "end" });
      dispatch({ type: "linesArrived", newestSeq });
    } else if (topSeq.current !== null) {
      const index = Math.min(indexFrom(lines, topSeq.current), lines.length - 1);
      if (firstInView()?.seq !== topSeq.current) virtualizer.scrollToIndex(index, { align: "start" });
    }
  }, [lines, follow.following, newestSeq, virtualizer, dispatch, firstInView]);

  // Wrapped rows are laid out at an estimated height and measured afterwards; while following,
  // the newest line stays at the bottom edge as the measured heights come in (and when the
  // wrapping is switched), instead of waiting for the next batch of lines.
  const totalSize = virtualizer.getTotalSize();
  useLayoutEffect(() => {
    const box = scrollRef.current;
    if (!box || !follow.following || lines.length === 0) return;
    if (box.scrollHeight - box.scrollTop - box.clientHeight > BOTTOM_SLACK) box.scrollTop = box.scrollHeight;
  }, [totalSize, wrap, follow.following, lines.length]);

  const onScroll = () => {
    const box = scrollRef.current;
    if (!box) return;
    const top = box.scrollTop;
    const atBottom = box.scrollHeight - top - box.clientHeight <= BOTTOM_SLACK;
    // Only a move upwards is the operator's: following itself only ever scrolls down.
    if (atBottom) dispatch({ type: "reachedBottom", newestSeq });
    else if (top < lastTop.current - 1) dispatch({ type: "leftBottom" });
    lastTop.current = top;
    topSeq.current = firstInView()?.seq ?? null;
  };

  const jumpToNewest = useCallback(() => {
    dispatch({ type: "resume", newestSeq });
    virtualizer.scrollToIndex(lines.length - 1, { align: "end" });
  }, [dispatch, newestSeq, virtualizer, lines.length]);

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "End") {
      event.preventDefault();
      jumpToNewest();
    }
  };

  // A selection across rows is copied as whole lines, including rows scrolled out of the page.
  const onCopy = (event: ClipboardEvent) => {
    const selection = window.getSelection();
    if (!selection || selection.isCollapsed) return;
    const seqOf = (node: Node | null) => {
      const element = node instanceof Element ? node : node?.parentElement;
      const row = element?.closest<HTMLElement>("[data-seq]");
      return row ? Number(row.dataset["seq"]) : undefined;
    };
    const from = seqOf(selection.anchorNode);
    const to = seqOf(selection.focusNode);
    if (from === undefined || to === undefined || from === to) return;
    const start = indexFrom(lines, Math.min(from, to));
    const end = indexFrom(lines, Math.max(from, to) + 1);
    event.clipboardData.setData("text/plain", lines.slice(start, end).map((line) => logLineText(line.entry)).join("\n"));
    event.preventDefault();
  };

  const unseen = follow.following ? 0 : unseenCount(lines, follow.seenThrough);
  const items = virtualizer.getVirtualItems();

  return (
    <div className="relative">
      <div
        ref={scrollRef}
        role="log"
        aria-live="off"
        aria-label="日志输出"
        tabIndex={0}
        onScroll={onScroll}
        onKeyDown={onKeyDown}
        onCopy={onCopy}
        data-testid="log-lines"
        className="max-h-[600px] overflow-auto rounded-lg bg-content2 font-mono text-xs [overflow-anchor:none]"
      >
        <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
          {items.map((item) => (
            <div
              key={rowSlot(item, items.length, wrap)}
              data-index={item.index}
              ref={wrap ? virtualizer.measureElement : undefined}
              className={`absolute left-0 top-0 ${wrap ? "w-full" : "min-w-full"}`}
              style={{ transform: `translateY(${item.start}px)`, height: wrap ? undefined : ROW_HEIGHT }}
            >
              <LogLineRow line={lines[item.index]!} keyword={keyword} wrap={wrap} />
            </div>
          ))}
        </div>
      </div>
      {unseen > 0 ? (
        <Button
          size="sm"
          color="primary"
          radius="full"
          className="absolute bottom-3 left-1/2 -translate-x-1/2 shadow-md"
          startContent={<ArrowDown className="size-3.5" />}
          onPress={jumpToNewest}
        >
          {`${unseen} 条新日志`}
        </Button>
      ) : null}
    </div>
  );
}
