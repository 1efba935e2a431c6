import { useQuery } from "@tanstack/react-query";
import { useBuyerApiWithOps } from "../api";
import { platformKeys } from "../../platform/platformKeys";

const COUNT_INTERVAL_MS = 30_000;

/**
 * The signed-in user's unread notifications for the rail's badge. It shares its cache entry
 * with the notification centre, so reading notifications there clears the badge at once.
 * Background reads never show errors: a failed one counts as nothing unread.
 */
export function useUnreadNotificationCount(enabled: boolean): number {
  const { buyerApi } = useBuyerApiWithOps();
  const unread = useQuery({
    queryKey: platformKeys.unreadCount(),
    queryFn: () => buyerApi.getUnreadCount<{ count?: number } | undefined>(),
    refetchInterval: COUNT_INTERVAL_MS,
    enabled,
  });
  return enabled && !unread.isError ? (unread.data?.count ?? 0) : 0;
}
