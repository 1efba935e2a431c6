import { useEffect, useRef, useState } from "react";

/**
 * How many rows a freshly mounted list may draw: `first`, then `step` more after each painted
 * frame, and no limit once that covers the `wanted` rows. The first paint of a list costs style,
 * layout and text shaping of every row, and the first use of its fonts, all in one frame; spread
 * over a few frames no single one of them keeps the page from answering input for long.
 */
export function useRowsPerFrame(first: number, step: number, wanted: number): number {
  const [limit, setLimit] = useState(first);
  const wantedNow = useRef(wanted);
  wantedNow.current = wanted;
  useEffect(() => {
    if (limit === Number.POSITIVE_INFINITY) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // A timer started from an animation frame runs after that frame has been painted.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() =>
        setLimit((current) => (current + step >= wantedNow.current ? Number.POSITIVE_INFINITY : current + step)),
      );
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [limit, step]);
  return limit;
}
