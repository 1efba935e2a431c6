import { type Query, useQuery, useQueryClient } from "@tanstack/react-query";
import { useEffect, useMemo, useRef, useState } from "react";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys, type TaskFilterKey } from "../api/queryKeys";
import { TASK_EVENT_NAMES } from "../events/clusterEvents";
import { useClusterEventStream } from "../events/useClusterEventStream";
import type { TaskList } from "../api/types";
import { createCoalescedRefetch } from "./coalescedRefetch";
import { createEventCounter } from "./eventCounter";
import { filterByKey } from "./queueFilters";
import { shareTasksById } from "./shareTasksById";
import { countTasks } from "./taskCounts";
import { groupByAge } from "./taskGrouping";

const REFRESH_MS = 30_000;
const MAIN_LIMIT = 200;
const COUNT_LIMIT = 500;
// A single event after a quiet spell re-reads the lists at once; under a burst they are re-read
// half a second apart, then less and less often, down to these widest gaps. Every read under a
// burst draws the rows in view anew (the newest tasks are all new), so each one skipped is a
// frame's worth of row building saved. The counts are fresh for 5 s anyway.
const MAIN_GAPS = { first: 500, widest: 2_000 };
const COUNT_GAPS = { first: 1_000, widest: 5_000 };

/**
 * Events do not restart a list that is failing: a restart would begin its retries anew, so
 * under a steady event stream a broken list would never reach its error panel. The timer and
 * the retry button still re-read it.
 */
const notFailing = (query: Query) => query.state.fetchFailureCount === 0;

/** The live queue's two lists, their derived groups and counts, and the new-event counter. */
export function useLiveQueueData(filter: TaskFilterKey) {
  const queryClient = useQueryClient();
  const statusParam = filterByKey(filter).statusParam;

  const main = useQuery({
    queryKey: clusterKeys.timeline(filter),
    queryFn: ({ signal }) => clusterApi.listTasks({ status: statusParam, limit: MAIN_LIMIT }, { signal }),
    refetchInterval: REFRESH_MS,
    structuralSharing: (previous, next) => shareTasksById(previous as TaskList | undefined, next as TaskList),
  });
  const counts = useQuery({
    queryKey: clusterKeys.timelineCounts(),
    queryFn: ({ signal }) => clusterApi.listTasks({ limit: COUNT_LIMIT }, { signal }),
    refetchInterval: REFRESH_MS,
    staleTime: 5_000,
    // Only counted, never drawn: comparing 500 records with the previous answer costs more
    // than counting them again.
    structuralSharing: false,
  });

  const [newEvents] = useState(createEventCounter);
  const refetchers = useRef<{ main: () => void; counts: () => void } | null>(null);
  useEffect(() => {
    const mainRefetch = createCoalescedRefetch(() => {
      // Back-to-back fetches under a burst never pass through idle, so the counter
      // also restarts here, as each event-driven fetch begins.
      newEvents.reset();
      return queryClient.invalidateQueries({ queryKey: clusterKeys.timelineAll(), predicate: notFailing });
    }, MAIN_GAPS);
    const countRefetch = createCoalescedRefetch(
      () => queryClient.invalidateQueries({ queryKey: clusterKeys.timelineCounts(), predicate: notFailing }),
      COUNT_GAPS,
    );
    refetchers.current = { main: mainRefetch.request, counts: countRefetch.request };
    return () => {
      mainRefetch.dispose();
      countRefetch.dispose();
      refetchers.current = null;
    };
  }, [queryClient, newEvents]);

  useClusterEventStream((event) => {
    if (!TASK_EVENT_NAMES.has(event.type)) return;
    newEvents.add();
    refetchers.current?.main();
    refetchers.current?.counts();
  });

  // The counter restarts whenever the main list starts a fetch.
  const wasFetching = useRef(main.isFetching);
  useEffect(() => {
    if (main.isFetching && !wasFetching.current) newEvents.reset();
    wasFetching.current = main.isFetching;
  }, [main.isFetching, newEvents]);

  const tasks = main.data?.tasks;
  // Ages are measured when the list arrives, not as time passes.
  const groups = useMemo(() => groupByAge(tasks ?? [], main.dataUpdatedAt), [tasks, main.dataUpdatedAt]);
  const countSource = counts.data?.tasks ?? tasks;
  const taskCounts = useMemo(() => countTasks(countSource ?? []), [countSource]);

  return {
    main,
    tasks,
    groups,
    counts: taskCounts,
    newEvents,
    refresh: () => void main.refetch(),
  };
}
