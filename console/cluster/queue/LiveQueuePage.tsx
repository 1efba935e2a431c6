import { Activity } from "lucide-react";
import { useDeferredValue, useMemo } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { FilterBar, PageHeader } from "../../frame/ui";
import type { TaskRecord } from "../api/types";
import { DecisionDrawer } from "../detail/DecisionDrawer";
import { TaskDetailDrawer } from "../detail/TaskDetailDrawer";
import { QueueFilterButtons } from "./QueueFilterButtons";
import { QueueSyncState } from "./QueueSyncState";
import { TaskGroupList } from "./TaskGroupList";
import type { TaskRowActions } from "./TaskRow";
import { useLiveQueueData } from "./useLiveQueueData";
import { useQueueAddress } from "./useQueueAddress";
import { useTaskActions } from "./useTaskActions";

export default function LiveQueuePage() {
  const address = useQueueAddress();
  const queue = useLiveQueueData(address.filter);
  const { retry, cancel } = useTaskActions({ refetchQueue: true });
  const { openDetail, openDecision } = address;

  const actions = useMemo<TaskRowActions>(
    () => ({
      open: (task: TaskRecord) => openDetail(task.id),
      // A task that was never filed under a business task has no decision to show.
      explain: (task: TaskRecord) => {
        if (task.buyerTaskId) openDecision(task.buyerTaskId);
      },
      retry: (task: TaskRecord) => retry(task.id),
      cancel: (task: TaskRecord) => cancel(task.id),
    }),
    [openDetail, openDecision, retry, cancel],
  );

  // A new list renders as an interruptible transition: under a burst of events the page keeps
  // answering input while hundreds of rows reconcile, instead of freezing for one long task.
  // The first list too: the placeholders stay until it has rendered (an empty list would read
  // as "no tasks"), while the counts and the toolbar it brings are shown a task earlier.
  const latest = useMemo(() => ({ tasks: queue.tasks, groups: queue.groups }), [queue.tasks, queue.groups]);
  const shown = useDeferredValue(latest);

  const detailTask = address.detailId ? queue.tasks?.find((t) => t.id === address.detailId) : undefined;

  return (
    <div>
      <PageHeader
        icon={<Activity />}
        eyebrow="实时执行"
        title="实时任务队列"
        description="集群任务按时间分组,事件到达时自动刷新"
      />
      <FilterBar
        filters={
          <QueueFilterButtons
            selected={address.filter}
            counts={queue.counts}
            countsPending={queue.main.isLoading}
            onSelect={address.setFilter}
          />
        }
        actions={<QueueSyncState fetching={queue.main.isFetching} newEvents={queue.newEvents} onRefresh={queue.refresh} />}
      />
      {queue.main.isError ? (
        <LoadErrorPanel error={queue.main.error} onRetry={queue.refresh} size="compact" />
      ) : null}
      {queue.main.isError && !queue.tasks ? null : (
        <div className="rounded-xl border border-divider bg-content1">
          <TaskGroupList
            loading={queue.main.isPending || shown.tasks === undefined}
            tasks={shown.tasks}
            groups={shown.groups}
            actions={actions}
          />
        </div>
      )}
      <TaskDetailDrawer
        taskId={address.detailId}
        task={detailTask}
        loading={queue.tasks === undefined && !queue.main.isError}
        actions={actions}
        onClose={() => openDetail(null)}
      />
      <DecisionDrawer buyerTaskId={address.decisionId} onClose={() => openDecision(null)} />
    </div>
  );
}
