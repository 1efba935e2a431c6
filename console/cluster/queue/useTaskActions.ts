import { useMutation, useQueryClient } from "@tanstack/react-query";
import { loadErrorMessage } from "../../frame/api";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";

/**
 * Retry and cancel of one task, with their toasts. The queue re-requests its main list
 * after a success; failure analysis leaves that to its own timer.
 */
export function useTaskActions({ refetchQueue }: { refetchQueue: boolean }) {
  const queryClient = useQueryClient();
  const onSuccess = (toast: string) => {
    toastSuccess(toast);
    if (refetchQueue) void queryClient.invalidateQueries({ queryKey: clusterKeys.timelineAll() });
  };
  const onError = (error: unknown) => toastError(loadErrorMessage(error));

  const retry = useMutation({
    mutationFn: (taskId: string) => clusterApi.retryTask(taskId),
    onSuccess: () => onSuccess("已重派"),
    onError,
  });
  const cancel = useMutation({
    mutationFn: (taskId: string) => clusterApi.cancelTask(taskId),
    onSuccess: () => onSuccess("已取消"),
    onError,
  });
  // `mutate` keeps its identity across renders, so rows memoised on these stay put.
  return { retry: retry.mutate, cancel: cancel.mutate };
}
