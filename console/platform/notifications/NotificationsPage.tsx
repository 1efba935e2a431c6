import { Button, Chip, Select, SelectItem, Skeleton } from "@heroui/react";
import { Bell, BellOff, CheckCheck, RefreshCw } from "lucide-react";
import { useState } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { EmptyState, FilterBar, PageHeader } from "../../frame/ui";
import { NotificationList } from "./NotificationList";
import { notificationTypes } from "./notificationTypes";
import { useNotifications } from "./useNotifications";

function ListSkeleton() {
  return (
    <div className="space-y-2" aria-busy="true" aria-label="通知加载中">
      {Array.from({ length: 5 }, (_, i) => (
        <Skeleton key={i} className="h-20 rounded-xl" />
      ))}
    </div>
  );
}

export default function NotificationsPage() {
  const [type, setType] = useState("");
  const [unreadOnly, setUnreadOnly] = useState(false);
  const { list, unreadCount, refreshLists, markRead, remove, markAll, markingAll } = useNotifications(type, unreadOnly);
  const notifications = list.data ?? [];

  let content;
  if (list.isPending && list.isFetching) content = <ListSkeleton />;
  else if (list.isError && !list.data)
    content = <LoadErrorPanel error={list.error} title="通知加载失败" onRetry={() => void list.refetch()} />;
  else if (notifications.length === 0)
    content = <EmptyState Icon={Bell} title="暂无通知" description="新的系统消息和风险告警会在这里显示。" />;
  else content = <NotificationList key={`${type}|${unreadOnly}`} notifications={notifications} onMarkRead={markRead} onDelete={remove} />;

  return (
    <div>
      <PageHeader
        icon={<Bell />}
        eyebrow="我的偏好"
        title={
          <span className="inline-flex items-center gap-2">
            通知中心
            {unreadCount > 0 ? (
              <Chip size="sm" variant="flat" color="danger" aria-label={`${unreadCount} 条未读`}>
                {unreadCount}
              </Chip>
            ) : null}
          </span>
        }
        description="查看系统通知和风险告警"
        actions={
          <>
            <Button size="sm" variant="flat" startContent={<RefreshCw className="size-4" />} onPress={() => void refreshLists()}>
              刷新
            </Button>
            {unreadCount > 0 ? (
              <Button
                size="sm"
                variant="flat"
                startContent={markingAll ? null : <CheckCheck className="size-4" />}
                isLoading={markingAll}
                onPress={markAll}
              >
                全部已读
              </Button>
            ) : null}
          </>
        }
      />
      <FilterBar
        filters={
          <>
            <Select
              size="sm"
              aria-label="类型过滤"
              placeholder="全部类型"
              className="max-w-[200px]"
              isClearable
              selectedKeys={type ? [type] : []}
              onSelectionChange={(keys) => setType(keys === "all" ? "" : String([...keys][0] ?? ""))}
              onClear={() => setType("")}
            >
              {notificationTypes.map((t) => (
                <SelectItem key={t.key}>{t.label}</SelectItem>
              ))}
            </Select>
            <Button
              size="sm"
              variant={unreadOnly ? "solid" : "flat"}
              color={unreadOnly ? "primary" : "default"}
              aria-pressed={unreadOnly}
              startContent={<BellOff className="size-4" />}
              onPress={() => setUnreadOnly((on) => !on)}
            >
              仅未读
            </Button>
          </>
        }
      />
      {content}
    </div>
  );
}
