export interface CoalescedRefetch {
  /** Asks for a fresh answer; cheap to call once per incoming event. */
  request(): void;
  dispose(): void;
}

/** How far apart runs start: `first` after a quiet spell, doubling to `widest` while signals keep coming. */
export interface RefetchGap {
  first: number;
  widest: number;
}

/**
 * Turns a stream of "data changed" signals into few, serialised refetches.
 * At most one run is in flight; signals that arrive meanwhile fold into one follow-up run.
 * A signal that finds the last run a whole gap ago starts a run at once and sets the gap back
 * to `first`; a signal within the gap (or during a run) makes the next run wait out the gap and
 * doubles it, up to `widest`. A lone event is read at once, while a steady burst costs one read
 * every `widest` ms.
 * Because runs never overlap, the answer on screen is always that of the latest request, and
 * every signal is covered by a run that started after it.
 */
export function createCoalescedRefetch(
  run: () => Promise<unknown>,
  gaps: RefetchGap,
  now: () => number = Date.now,
): CoalescedRefetch {
  let inFlight = false;
  let pending = false;
  let disposed = false;
  let lastStart = Number.NEGATIVE_INFINITY;
  let gap = gaps.first;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const start = () => {
    inFlight = true;
    pending = false;
    lastStart = now();
    void run()
      .catch(() => undefined)
      .finally(() => {
        inFlight = false;
        if (pending && !disposed) startAfterGap();
      });
  };

  // Signals kept coming within the gap: the next run waits out the gap, and the one after it longer.
  const startAfterGap = () => {
    const wait = lastStart + gap - now();
    gap = Math.min(gap * 2, gaps.widest);
    if (wait <= 0) {
      start();
      return;
    }
    timer = setTimeout(() => {
      timer = undefined;
      if (!disposed) start();
    }, wait);
  };

  return {
    request() {
      if (disposed || timer !== undefined) return;
      if (inFlight) pending = true;
      else if (now() - lastStart >= gap) {
        gap = gaps.first;
        start();
      } else startAfterGap();
    },
    dispose() {
      disposed = true;
      if (timer !== undefined) clearTimeout(timer);
    },
  };
}
