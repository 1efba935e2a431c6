// Cache keys of the platform and settings screens. Every list of notifications starts with
// "notifications" so that one invalidation reaches all filter pairs; the unread count has a
// key of its own so that it is left out of that.

export const platformKeys = {
  notificationLists: () => ["notifications"] as const,
  notifications: (type: string, unreadOnly: boolean) => ["notifications", type, unreadOnly] as const,
  unreadCount: () => ["notifications-unread-count"] as const,
  notificationPrefs: () => ["notification-prefs"] as const,
};
