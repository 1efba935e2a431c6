export interface CoalescedRefetch {
  /** Asks for a fresh answer; cheap to call once per incoming event. */
  request(): void;
  dispose(): void;
}

/**
 * Turns a stream of "data changed" signals into few, serialised refetches.
 * At most one run is in flight; signals that arrive meanwhile fold into one follow-up run,
 * and runs start at least `minIntervalMs` apart. Because runs never overlap, the answer on
 * screen is always that of the latest request, and every signal is covered by a run that
 * started after it.
 */
export function createCoalescedRefetch(
  run: () => Promise<unknown>,
  minIntervalMs: number,
  now: () => number = Date.now,
): CoalescedRefetch {
  let inFlight = false;
  let pending = false;
  let disposed = false;
  let lastStart = Number.NEGATIVE_INFINITY;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const start = () => {
    inFlight = true;
    pending = false;
    lastStart = now();
    void run()
      .catch(() => undefined)
      .finally(() => {
        inFlight = false;
        if (pending && !disposed) startOrWait();
      });
  };

  const startOrWait = () => {
    const wait = lastStart + minIntervalMs - now();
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
      if (disposed) return;
      if (inFlight) pending = true;
      else if (timer === undefined) startOrWait();
    },
    dispose() {
      disposed = true;
      if (timer !== undefined) clearTimeout(timer);
    },
  };
}
