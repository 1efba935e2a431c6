import { type RefObject, useLayoutEffect, useState } from "react";
import { scrollParent } from "./scrollParent";

/**
 * Where a windowed list sits in the content that scrolls it: the scrolling container
 * (undefined until the list has been placed in the page, null when no container scrolls it)
 * and the list's top inside that content. The top moves when what is above the list changes
 * height (a panel appears, the toolbar wraps, the window narrows), so it is measured again then.
 */
export function useScrolledListPlace(listRef: RefObject<HTMLElement | null>): {
  scroller: HTMLElement | null | undefined;
  listTop: number;
} {
  const [scroller, setScroller] = useState<HTMLElement | null | undefined>(undefined);
  const [listTop, setListTop] = useState(0);

  useLayoutEffect(() => {
    if (listRef.current) setScroller(scrollParent(listRef.current));
  }, [listRef]);

  useLayoutEffect(() => {
    const list = listRef.current;
    if (!scroller || !list) return undefined;
    const measure = () => {
      const top = Math.round(list.getBoundingClientRect().top - scroller.getBoundingClientRect().top + scroller.scrollTop);
      setListTop((previous) => (previous === top ? previous : top));
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(scroller.firstElementChild ?? scroller);
    return () => observer.disconnect();
  }, [listRef, scroller]);

  return { scroller, listTop };
}
