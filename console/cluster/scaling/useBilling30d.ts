import { useQuery } from "@tanstack/react-query";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import { readBilling } from "./budgetRules";

/** Billing of the last 30 days; only the budget view re-reads it on a timer. */
export function useBilling30d(refetchInterval: number | false = false) {
  return useQuery({
    queryKey: clusterKeys.billing30d(),
    queryFn: async ({ signal }) => readBilling(await clusterApi.getBilling30d({ signal })),
    refetchInterval,
  });
}
