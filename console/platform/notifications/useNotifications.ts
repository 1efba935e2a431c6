import { useMutation, useQuery, useQueryClient } from "@tanstack/react-query";
import { useCallback, useEffect, useRef } from "react";
import { useBuyerApiWithOps } from "../../frame/api";
import { toastSuccess } from "../../frame/ui/toast";
import { platformKeys } from "../platformKeys";
import type { NotificationList, NotificationRecord } from "./types";

const LIST_LIMIT = 100;
const COUNT_INTERVAL_MS = 30_000;

/** The list of one filter pair, the unread count and the three changes with their refreshes. */
export function useNotifications(type: string, unreadOnly: boolean) {
  const { buyerApi } = useBuyerApiWithOps();
  const queryClient = useQueryClient();

  const list = useQuery({
    queryKey: platformKeys.notifications(type, unreadOnly),
    queryFn: async () => {
      const response = await buyerApi.listNotifications<NotificationList | undefined>({
        type: type || undefined,
        unread: unreadOnly || undefined,
        limit: LIST_LIMIT,
      });
      // The order is the server's; only the first page is ever shown.
      return (response?.data ?? []).slice(0, LIST_LIMIT) as NotificationRecord[];
    },
  });

  const unread = useQuery({
    queryKey: platformKeys.unreadCount(),
    queryFn: () => buyerApi.getUnreadCount<{ count?: number } | undefined>(),
    refetchInterval: COUNT_INTERVAL_MS,
  });
  // A count that cannot be read is taken as nothing unread.
  const unreadCount = unread.isError ? 0 : (unread.data?.count ?? 0);

  const refreshLists = useCallback(
    () => queryClient.invalidateQueries({ queryKey: platformKeys.notificationLists() }),
    [queryClient],
  );

  // The count is the screen's pulse: when it moves by itself (new notifications, or another
  // window reading them), the list on screen follows without waiting for "刷新". A move that
  // one of this screen's own changes caused is not one: that change refreshes the list already.
  const lastCount = useRef<number | undefined>(undefined);
  const ownRefresh = useRef(false);
  const serverCount = unread.data?.count;
  useEffect(() => {
    if (serverCount === undefined) return;
    const before = lastCount.current;
    lastCount.current = serverCount;
    if (!ownRefresh.current && before !== undefined && before !== serverCount) void refreshLists();
  }, [serverCount, refreshLists]);
  const refreshAll = async () => {
    ownRefresh.current = true;
    try {
      await Promise.all([refreshLists(), queryClient.invalidateQueries({ queryKey: platformKeys.unreadCount() })]);
    } finally {
      // The count now read is the one the refreshed list matches, whenever it reaches the screen.
      lastCount.current = queryClient.getQueryData<{ count?: number }>(platformKeys.unreadCount())?.count ?? lastCount.current;
      ownRefresh.current = false;
    }
  };

  // Failed changes leave the list as it was until the next refresh.
  const markRead = useMutation({ mutationFn: buyerApi.markNotificationRead, onSuccess: refreshAll });
  const remove = useMutation({ mutationFn: buyerApi.deleteNotification, onSuccess: refreshAll });
  const markAll = useMutation({
    mutationFn: buyerApi.markAllNotificationsRead,
    onSuccess: () => {
      toastSuccess("全部已标记为已读");
      return refreshAll();
    },
  });

  return {
    list,
    unreadCount,
    refreshLists,
    // The mutations' own functions stay the same from render to render, so the cards drawn
    // with them do too.
    markRead: markRead.mutate as (id: string) => void,
    remove: remove.mutate as (id: string) => void,
    markAll: () => markAll.mutate(),
    markingAll: markAll.isPending,
  };
}
