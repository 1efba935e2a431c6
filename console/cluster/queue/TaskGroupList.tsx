import { Skeleton } from "@heroui/react";
import { Inbox } from "lucide-react";
import { EmptyState, RecordBoundary, UNREADABLE_RECORD } from "../../frame/ui";
import type { TaskRecord } from "../api/types";
import type { AgeGroup } from "./taskGrouping";
import { TaskRow, type TaskRowActions } from "./TaskRow";

interface TaskGroupListProps {
  loading: boolean;
  tasks: TaskRecord[] | undefined;
  groups: AgeGroup[];
  actions: TaskRowActions;
}

export function TaskGroupList({ loading, tasks, groups, actions }: TaskGroupListProps) {
  if (loading) {
    return (
      <div aria-busy="true" className="space-y-2 p-3">
        {Array.from({ length: 7 }, (_, i) => (
          <Skeleton key={i} className="h-7 w-full rounded-md" />
        ))}
      </div>
    );
  }
  if (!tasks || tasks.length === 0) {
    return <EmptyState Icon={Inbox} title="暂无任务" description="当任务派发后,事件会自动冒泡到这里(SSE 实时)" />;
  }
  return (
    <div>
      {groups.map((group) => (
        <section key={group.heading} aria-label={group.heading}>
          <h3 className="sticky top-0 z-10 border-b border-divider bg-content2 px-3 py-1 text-xs font-medium text-default-600">
            {`${group.heading} · ${group.tasks.length}`}
          </h3>
          {group.tasks.map((task) => (
            <RecordBoundary
              key={task.id}
              record={task}
              fallback={<div className="border-b border-divider px-3 py-1.5 text-xs text-danger">{`${UNREADABLE_RECORD} · ${String(task.id)}`}</div>}
            >
              <TaskRow task={task} actions={actions} />
            </RecordBoundary>
          ))}
        </section>
      ))}
    </div>
  );
}
