import { useCallback, useEffect, useRef } from "react";
import { useSearchParams } from "react-router";
import type { TaskFilterKey } from "../api/queryKeys";
import { filterFromParam } from "./queueFilters";

/**
 * The queue's state that lives in the address: the status filter, the task whose detail is
 * open (`id`, or `task` as links from elsewhere name it) and the business task whose dispatch
 * decision is open (`decision`).
 * Changes replace the history entry, so Back leaves the queue instead of stepping through it.
 */
export function useQueueAddress() {
  const [params, setParams] = useSearchParams();
  // The setter changes with every address; the callbacks below stay stable for memoised rows.
  const setRef = useRef(setParams);
  useEffect(() => {
    setRef.current = setParams;
  });

  const setParam = useCallback((name: string, value: string | null) => {
    setRef.current(
      (previous) => {
        const next = new URLSearchParams(previous);
        if (value === null) next.delete(name);
        else next.set(name, value);
        if (name === "id") next.delete("task");
        return next;
      },
      { replace: true },
    );
  }, []);

  return {
    filter: filterFromParam(params.get("status")),
    detailId: params.get("id") ?? params.get("task"),
    decisionId: params.get("decision"),
    setFilter: useCallback((key: TaskFilterKey) => setParam("status", key === "all" ? null : key), [setParam]),
    openDetail: useCallback((id: string | null) => setParam("id", id), [setParam]),
    openDecision: useCallback((id: string | null) => setParam("decision", id), [setParam]),
  };
}
