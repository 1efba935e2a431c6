import { useCallback } from "react";
import { useSearchParams } from "react-router";

/**
 * The id of a record a page was opened on through its address (for example `/nodes?node=…`),
 * and the function that takes it off the address again, replacing the history entry.
 */
export function useAddressedId(name: string): [string | null, () => void] {
  const [params, setParams] = useSearchParams();
  const clear = useCallback(
    () =>
      setParams(
        (previous) => {
          const next = new URLSearchParams(previous);
          next.delete(name);
          return next;
        },
        { replace: true },
      ),
    [name, setParams],
  );
  return [params.get(name), clear];
}
