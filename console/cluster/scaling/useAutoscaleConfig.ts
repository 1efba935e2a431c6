import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { loadErrorMessage } from "../../frame/api";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { AutoscaleConfig } from "../api/types";

/** The one autoscaling configuration the three scaling views edit. No timer: saves refresh it. */
export function useAutoscaleConfig() {
  return useQuery({
    queryKey: clusterKeys.autoscale(),
    queryFn: ({ signal }) => clusterApi.getAutoscale({ signal }),
  });
}

/**
 * Saves one form's fields. Success marks the configuration stale, so every scaling view (and
 * every form, which re-initialises from it) shows what was stored; a failure keeps the form.
 */
export function useSaveAutoscale(successText: string, onSaved?: (patch: AutoscaleConfig) => void) {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (patch: AutoscaleConfig) => clusterApi.updateAutoscale(patch),
    onSuccess: async (_stored, patch) => {
      toastSuccess(successText);
      onSaved?.(patch);
      await client.invalidateQueries({ queryKey: clusterKeys.autoscale() });
    },
    onError: (error) => toastError(loadErrorMessage(error)),
  });
}
