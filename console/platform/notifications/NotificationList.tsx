import { memo, useDeferredValue } from "react";
import { NotificationCard } from "./NotificationCard";
import type { NotificationRecord } from "./types";

// About a screenful: drawn with the page, the rest of the list follows as an interruptible
// update, so a full list (100 cards) never holds the page in one long task.
const FIRST_CARDS = 12;
const NONE: NotificationRecord[] = [];

const Card = memo(NotificationCard);

interface NotificationListProps {
  notifications: NotificationRecord[];
  onMarkRead: (id: string) => void;
  onDelete: (id: string) => void;
}

export function NotificationList({ notifications, onMarkRead, onDelete }: NotificationListProps) {
  const settled = useDeferredValue(notifications, NONE);
  // Until the whole list has been drawn once, the first cards stand alone; after that a newer
  // list replaces the one on screen whole, so the page never shrinks under the reader.
  const shown = settled === notifications ? notifications : settled === NONE ? notifications.slice(0, FIRST_CARDS) : settled;
  return (
    <div className="space-y-2" aria-label="通知列表" aria-busy={shown !== notifications || undefined}>
      {shown.map((n) => (
        <Card key={n.id} notification={n} onMarkRead={onMarkRead} onDelete={onDelete} />
      ))}
    </div>
  );
}
