import { memo, useDeferredValue, useState } from "react";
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
  // Until the whole list has been drawn once, the first cards stand alone. After that every
  // newer list is drawn at once (a change such as 全部已读 shows no stale card); the memoised
  // cards keep that to the ones that changed. A new filter mounts a new list.
  const [drawnWhole, setDrawnWhole] = useState(false);
  if (!drawnWhole && settled === notifications) setDrawnWhole(true);
  const shown = drawnWhole || settled === notifications ? notifications : notifications.slice(0, FIRST_CARDS);
  return (
    <div className="space-y-2" aria-label="通知列表" aria-busy={shown !== notifications || undefined}>
      {shown.map((n) => (
        <Card key={n.id} notification={n} onMarkRead={onMarkRead} onDelete={onDelete} />
      ))}
    </div>
  );
}
