import type { BuyerApiClient } from "./buyerApiClient";
import { buildQueryString } from "./queryString";

// Named operations of the buyer API, grouped per endpoint. Ids go into paths as they are (node
// ids excepted, below); record types belong to the screens that read them, hence the type
// parameters.

export interface NotificationListParams {
  type?: string;
  unread?: boolean;
  limit?: number;
  offset?: number;
}

export interface ClusterNodeListParams {
  region?: string;
  status?: string;
  engine?: string;
}

// Node ids come from server answers; encoded, an odd id still names one node and cannot
// reach another path.
const nodePath = (id: string) => `/buyer/cluster/nodes/${encodeURIComponent(id)}`;

/** The node list's address for the given filters. */
export const clusterNodesPath = (params: ClusterNodeListParams = {}) => `/buyer/cluster/nodes${buildQueryString({ ...params })}`;

export function createBuyerApi(api: BuyerApiClient) {
  return {
    // profile
    getMyProfile: <T = unknown>() => api.get<T>("/users/me"),

    // cluster nodes and the VM fleet
    listClusterNodes: <T = unknown>(params: ClusterNodeListParams = {}) =>
      api.get<T>(clusterNodesPath(params)),
    drainClusterNode: (id: string) => api.post<void>(`${nodePath(id)}/drain`, {}),
    onlineClusterNode: (id: string) => api.post<void>(`${nodePath(id)}/online`, {}),
    deleteClusterNode: (id: string) => api.delete<void>(nodePath(id)),
    listVmFleet: <T = unknown>() => api.get<T>("/buyer/cluster/vm-fleet"),
    enrollVmsBulk: <T = unknown>(ids: string[]) => api.post<T>("/buyer/cluster/vm-fleet/enroll-bulk", { ids }),

    // notifications
    listNotifications: <T = unknown>({ type, unread, limit, offset }: NotificationListParams = {}) =>
      api.get<T>(
        `/notifications${buildQueryString({ type, unread: unread ? true : undefined, limit, offset })}`,
      ),
    getUnreadCount: <T = { count: number }>() => api.get<T>("/notifications/unread-count"),
    markNotificationRead: (id: string) => api.patch<void>(`/notifications/${id}/read`, {}),
    markAllNotificationsRead: () => api.post<void>("/notifications/read-all", {}),
    deleteNotification: (id: string) => api.delete<void>(`/notifications/${id}`),

    // notification preferences
    getNotificationPrefs: <T = Record<string, boolean>>() => api.get<T>("/users/me/notifications"),
    updateNotificationPrefs: (prefs: Record<string, unknown>) => api.patch<void>("/users/me/notifications", prefs),
  };
}

export type BuyerApi = ReturnType<typeof createBuyerApi>;
