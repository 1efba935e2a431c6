import { Button, Chip } from "@heroui/react";
import { RefreshCw } from "lucide-react";
import { type EventCounter, useEventCount } from "./eventCounter";

interface QueueSyncStateProps {
  fetching: boolean;
  newEvents: EventCounter;
  onRefresh: () => void;
}

export function QueueSyncState({ fetching, newEvents, onRefresh }: QueueSyncStateProps) {
  return (
    <div className="flex items-center gap-2 text-xs text-default-500">
      <span className="inline-flex items-center gap-1.5" role="status">
        <span className={`size-2 rounded-full ${fetching ? "animate-pulse bg-primary" : "bg-success"}`} aria-hidden />
        {fetching ? "更新中" : "已同步"}
      </span>
      <NewEventsChip counter={newEvents} />
      <Button size="sm" variant="flat" startContent={<RefreshCw className="size-3.5" />} onPress={onRefresh}>
        刷新
      </Button>
    </div>
  );
}

/** The only part of the page that renders again with every event. */
function NewEventsChip({ counter }: { counter: EventCounter }) {
  const count = useEventCount(counter);
  return count > 0 ? (
    <Chip size="sm" variant="flat" color="primary">
      {`${count} 个新事件`}
    </Chip>
  ) : null;
}
