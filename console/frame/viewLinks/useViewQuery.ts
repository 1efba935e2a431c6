import { useCallback, useEffect, useRef, useState } from "react";
import { useLocation, useSearchParams } from "react-router";

export type ViewQuery<K extends string> = Readonly<Record<K, string>>;
export type ViewQueryChange<K extends string> = Partial<Record<K, string | null>>;

function valuesOf<K extends string>(names: readonly K[], params: URLSearchParams): ViewQuery<K> {
  return Object.fromEntries(names.map((name) => [name, params.get(name) ?? ""])) as Record<K, string>;
}

function textOf<K extends string>(names: readonly K[], values: ViewQuery<K>): string {
  return new URLSearchParams(names.map((name) => [name, values[name]])).toString();
}

/**
 * A view's state kept in the address's query, so that the address reopens the view as it was.
 * Each name reads as its value or "" when absent; a change to "" or null removes the name.
 * Other parameters of the address are kept. Changes replace the history entry, so Back leaves
 * the view instead of stepping through every filter typed.
 *
 * The values are the view's own state, changed at once: the address follows a moment later
 * (the router navigates in a transition), and a text field bound to the address alone would
 * lose the characters typed meanwhile. A change of the address that the view did not make
 * (a link opened in place, Back) is taken over.
 */
export function useViewQuery<K extends string>(names: readonly K[]): [ViewQuery<K>, (change: ViewQueryChange<K>) => void] {
  const [params, setParams] = useSearchParams();
  // The setter changes with every address; the returned one stays stable for memoised rows.
  const setRef = useRef(setParams);
  useEffect(() => {
    setRef.current = setParams;
  });

  const [values, setValues] = useState(() => valuesOf(names, params));
  const current = useRef(values);

  // The view's own writes carry a mark in the history entry; any other change of its
  // parameters came from elsewhere and is taken over.
  const ownWrite = (useLocation().state as { viewQuery?: boolean } | null)?.viewQuery === true;
  const own = textOf(names, valuesOf(names, params));
  useEffect(() => {
    if (ownWrite || textOf(names, current.current) === own) return;
    const adopted = valuesOf(names, new URLSearchParams(own));
    current.current = adopted;
    setValues(adopted);
  }, [names, own, ownWrite]);

  const change = useCallback(
    (next: ViewQueryChange<K>) => {
      const updated = { ...current.current } as Record<K, string>;
      for (const [name, value] of Object.entries(next) as [K, string | null | undefined][]) {
        if (value !== undefined) updated[name] = value ?? "";
      }
      current.current = updated;
      setValues(updated);
      setRef.current(
        (previous) => {
          const address = new URLSearchParams(previous);
          for (const name of names) {
            if (updated[name]) address.set(name, updated[name]);
            else address.delete(name);
          }
          return address;
        },
        { replace: true, state: { viewQuery: true } },
      );
    },
    [names],
  );

  return [values, change];
}
