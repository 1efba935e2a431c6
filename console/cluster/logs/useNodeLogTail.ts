import { useIsFetching, useQuery } from "@tanstack/react-query";
import { useState } from "react";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { NodeLogPage } from "../api/types";
import { EMPTY_TAIL, mergeLogPage, type LogTail } from "./logRules";

const PAGE_LINES = 200;
const REREAD_MS = 3_000;

interface TailState {
  nodeId: string | null;
  page: NodeLogPage | undefined;
  tail: LogTail;
}

/**
 * The chosen node's log: the latest lines re-read every 3 s, and every line seen since the
 * node was chosen kept beside them, so a line does not vanish when it falls out of the page.
 */
export function useNodeLogTail(nodeId: string | null) {
  const query = useQuery({
    queryKey: clusterKeys.nodeLogs(nodeId ?? ""),
    queryFn: ({ signal }) => clusterApi.getNodeLogs(nodeId!, { limit: PAGE_LINES }, { signal }),
    enabled: nodeId !== null,
    refetchInterval: REREAD_MS,
  });

  const [state, setState] = useState<TailState>({ nodeId, page: undefined, tail: EMPTY_TAIL });
  // Merged while rendering, so the first paint after a read already shows its lines.
  if (state.nodeId !== nodeId || state.page !== query.data) {
    const base = state.nodeId === nodeId ? state.tail : EMPTY_TAIL;
    const tail = query.data ? mergeLogPage(base, query.data.entries ?? []) : base;
    setState({ nodeId, page: query.data, tail });
  }
  const tail = state.nodeId === nodeId ? state.tail : EMPTY_TAIL;

  return {
    tail,
    loading: nodeId !== null && query.isPending,
    /** The read failed and nothing is kept for the node. */
    failedEmpty: query.isError && tail.lines.length === 0,
    error: query.error,
    refetch: () => void query.refetch(),
  };
}

/**
 * Whether the chosen node's log is being read. Kept apart from the tail so that the start and end
 * of every re-read only redraw the refresh button, not the page with its 5,000 lines.
 */
export function useNodeLogFetching(nodeId: string | null): boolean {
  return useIsFetching({ queryKey: clusterKeys.nodeLogs(nodeId ?? "") }) > 0 && nodeId !== null;
}
