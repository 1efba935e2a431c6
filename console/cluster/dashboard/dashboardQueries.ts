import { queryOptions, type QueryClient } from "@tanstack/react-query";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";

export const summaryQuery = queryOptions({
  queryKey: clusterKeys.summary(),
  queryFn: ({ signal }) => clusterApi.getStatsSummary({ signal }),
  refetchInterval: 5_000,
});

export const recentFailedQuery = queryOptions({
  queryKey: clusterKeys.recentFailed(),
  queryFn: ({ signal }) => clusterApi.listTasks({ status: "failed", limit: 20 }, { signal }),
  refetchInterval: 15_000,
});

/**
 * Starts the dashboard's requests while the signed-in console is still being drawn, so that the
 * page finds its figures in the cache. A failure is left to the page, which asks again.
 */
export function prefetchDashboard(client: QueryClient): void {
  void client.prefetchQuery(summaryQuery);
  void client.prefetchQuery(recentFailedQuery);
}
