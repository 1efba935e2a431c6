import { Button, Chip, Tooltip } from "@heroui/react";
import { Check, Trash2 } from "lucide-react";
import { formatAbsoluteTime } from "../../cluster/format/time";
import { notificationTypeOf, typeIconBox } from "./notificationTypes";
import type { NotificationRecord } from "./types";

interface NotificationCardProps {
  notification: NotificationRecord;
  onMarkRead: (id: string) => void;
  onDelete: (id: string) => void;
}

export function NotificationCard({ notification, onMarkRead, onDelete }: NotificationCardProps) {
  const type = notificationTypeOf(notification.type);
  const unread = !notification.isRead;
  return (
    <article
      data-notification-id={notification.id}
      data-unread={unread ? "true" : "false"}
      className={`flex items-start gap-3 rounded-xl border border-divider bg-content1 p-3 ${unread ? "border-l-2 border-l-primary" : ""}`}
    >
      {/* A read notification steps back through its icon and title; its texts keep their
          contrast, which fading the whole card would take below 4.5:1. */}
      <div className={`flex h-8 w-8 shrink-0 items-center justify-center rounded-lg ${typeIconBox[type.tone]} ${unread ? "" : "opacity-70"}`}>
        <type.Icon className="size-3.5" aria-hidden />
      </div>
      <div className="min-w-0 flex-1">
        <div className="flex min-w-0 items-center gap-2">
          <h2 className={`truncate text-sm font-medium ${unread ? "text-foreground" : "text-default-600"}`}>{notification.title}</h2>
          {unread ? <span role="img" className="size-1.5 shrink-0 rounded-full bg-primary" aria-label="未读" /> : null}
          <Chip size="sm" variant="flat" color={type.tone} className="shrink-0">
            {type.label}
          </Chip>
        </div>
        <p className="mt-1 line-clamp-2 text-xs text-default-500">{notification.body}</p>
        <p className="mt-1 text-[11px] text-default-400">{formatAbsoluteTime(notification.createdAt)}</p>
      </div>
      <div className="flex shrink-0 items-center gap-1">
        {unread ? (
          <Tooltip content="标记已读">
            <Button isIconOnly size="sm" variant="light" aria-label="标记已读" onPress={() => onMarkRead(notification.id)}>
              <Check className="size-4" />
            </Button>
          </Tooltip>
        ) : null}
        <Tooltip content="删除">
          <Button
            isIconOnly
            size="sm"
            variant="light"
            color="danger"
            aria-label="删除"
            onPress={() => onDelete(notification.id)}
          >
            <Trash2 className="size-4" />
          </Button>
        </Tooltip>
      </div>
    </article>
  );
}
