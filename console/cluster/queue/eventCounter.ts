import { useSyncExternalStore } from "react";

/**
 * The new-event counter, kept outside React state: under a burst it changes fifty times a
 * second, and only the toolbar's chip shows it, so only the chip renders again.
 */
export interface EventCounter {
  add(): void;
  reset(): void;
  value(): number;
  subscribe(listener: () => void): () => void;
}

export function createEventCounter(): EventCounter {
  let count = 0;
  const listeners = new Set<() => void>();
  const set = (next: number) => {
    if (next === count) return;
    count = next;
    for (const listener of listeners) listener();
  };
  return {
    add: () => set(count + 1),
    reset: () => set(0),
    value: () => count,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

export function useEventCount(counter: EventCounter): number {
  return useSyncExternalStore(counter.subscribe, counter.value);
}
