import { useEffect, useState } from "react";
import { lookUpId, looksLikeId, type LookupOutcome } from "./serverLookup";

const LOOKUP_DELAY_MS = 300;

export type LookupState = { query: string; state: "pending" } | ({ query: string } & LookupOutcome) | null;

/**
 * Looks an id up on the server when the typing has paused and nothing cached carries it.
 * Superseded look-ups are aborted; the list never waits for one.
 */
export function useIdLookup(query: string, cachedHit: boolean): LookupState {
  const [result, setResult] = useState<LookupState>(null);
  const wanted = looksLikeId(query) && !cachedHit;

  useEffect(() => {
    if (!wanted) return undefined;
    const controller = new AbortController();
    const timer = setTimeout(() => {
      setResult({ query, state: "pending" });
      lookUpId(query, controller.signal).then(
        (outcome) => !controller.signal.aborted && setResult({ query, ...outcome }),
        (error: unknown) =>
          !controller.signal.aborted && setResult({ query, failed: error instanceof Error ? error.message : String(error) }),
      );
    }, LOOKUP_DELAY_MS);
    return () => {
      clearTimeout(timer);
      controller.abort();
    };
  }, [query, wanted]);

  return wanted && result?.query === query ? result : null;
}
