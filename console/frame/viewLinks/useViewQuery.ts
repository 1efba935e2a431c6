import { useCallback, useEffect, useMemo, useRef } from "react";
import { useSearchParams } from "react-router";

export type ViewQuery<K extends string> = Readonly<Record<K, string>>;
export type ViewQueryChange<K extends string> = Partial<Record<K, string | null>>;

/**
 * A view's state kept in the address's query, so that the address reopens the view as it was.
 * Each name reads as its value or "" when absent; a change to "" or null removes the name.
 * Other parameters of the address are kept. Changes replace the history entry, so Back leaves
 * the view instead of stepping through every filter typed.
 */
export function useViewQuery<K extends string>(names: readonly K[]): [ViewQuery<K>, (change: ViewQueryChange<K>) => void] {
  const [params, setParams] = useSearchParams();
  // The setter changes with every address; the returned one stays stable for memoised rows.
  const setRef = useRef(setParams);
  useEffect(() => {
    setRef.current = setParams;
  });

  // The view's own parameters as one text: the values below change only when one of them does.
  const own = new URLSearchParams(names.map((name) => [name, params.get(name) ?? ""])).toString();
  const values = useMemo(() => Object.fromEntries(new URLSearchParams(own)) as Record<K, string>, [own]);

  const change = useCallback((next: ViewQueryChange<K>) => {
    setRef.current(
      (previous) => {
        const params = new URLSearchParams(previous);
        for (const [name, value] of Object.entries(next) as [K, string | null | undefined][]) {
          if (value === undefined) continue;
          if (value) params.set(name, value);
          else params.delete(name);
        }
        return params;
      },
      { replace: true },
    );
  }, []);

  return [values, change];
}
