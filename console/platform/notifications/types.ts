export interface NotificationRecord {
  id: string;
  type?: string | null;
  title: string;
  body: string;
  isRead: boolean;
  createdAt: string;
}

export interface NotificationList {
  data?: NotificationRecord[];
}
