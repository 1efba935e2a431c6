import { type QueryKey, useQuery, useQueryClient, type UseQueryOptions } from "@tanstack/react-query";
import { loadRecordList, type RecordListSource } from "./loadRecordList";

type ListQueryOptions<T> = Omit<UseQueryOptions<T[], Error, T[], QueryKey>, "queryKey" | "queryFn" | "structuralSharing">;

/**
 * A list route in the query cache, read through the list worker: each answer is parsed and
 * compared with the one the cache holds off the page's thread, and records that did not change
 * stay the objects they were. `source` names the route for a request's abort signal.
 */
export function useRecordList<T>(queryKey: QueryKey, source: (signal: AbortSignal) => RecordListSource, options: ListQueryOptions<T> = {}) {
  const queryClient = useQueryClient();
  return useQuery({
    ...options,
    queryKey,
    queryFn: ({ signal }) => loadRecordList<T>(source(signal), queryClient.getQueryData<T[]>(queryKey)),
    // The loader shares unchanged records itself; the cache's own pass would compare them all again.
    structuralSharing: false,
  });
}
