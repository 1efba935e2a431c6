import { Ban, HelpCircle, RotateCcw } from "lucide-react";
import type { KeyboardEvent, MouseEvent, ReactNode } from "react";
import type { TaskRecord } from "../api/types";
import { CopyButton } from "../components/CopyButton";
import { RowTag } from "../components/RowTag";
import { StatusIcon } from "../components/StatusIcon";
import { TaskTypeLabel } from "../components/TaskTypeLabel";
import { formatDuration } from "../format/duration";
import { formatClock } from "../format/time";
import { classifyFailure } from "../tables/failureCategories";
import { failureReasonText } from "../tables/failureReasonText";
import { marketplaceFlag } from "../tables/marketplaceFlags";
import { isCancellable, isRetryable, statusStyle } from "../tables/taskStatus";
import { accountText, nodeText, orchestrationChip, rowTime } from "./rowTexts";

export interface TaskRowActions {
  open: (task: TaskRecord) => void;
  explain: (task: TaskRecord) => void;
  retry: (task: TaskRecord) => void;
  cancel: (task: TaskRecord) => void;
}

interface TaskRowProps {
  task: TaskRecord;
  actions: TaskRowActions;
}

function RowIconButton({ label, onPress, children }: { label: string; onPress: () => void; children: ReactNode }) {
  const onClick = (event: MouseEvent) => {
    event.stopPropagation();
    onPress();
  };
  return (
    <button
      type="button"
      title={label}
      aria-label={label}
      onClick={onClick}
      onKeyDown={(event) => event.stopPropagation()}
      className="rounded p-[5px] text-default-500 hover:bg-default-200 hover:text-foreground focus-visible:opacity-100"
    >
      {children}
    </button>
  );
}

/** Height of a row in pixels (h-9); the list stands in for rows out of view by this. */
export const TASK_ROW_HEIGHT = 36;

/** One task of the live queue. */
export function TaskRow({ task, actions }: TaskRowProps) {
  const status = statusStyle(task.status);
  const account = accountText(task);
  const node = nodeText(task);
  const orchestration = orchestrationChip(task);
  const attempt = task.attempt ?? 0;
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      actions.open(task);
    }
  };

  // A focusable group rather than a button: a button may not hold the copy and action buttons,
  // while a group may, and Enter still opens the task from the row itself. The row's size does
  // not depend on its content (contain-strict), so a new task written into it lays out and
  // paints only the row.
  return (
    <div
      role="group"
      aria-label={`任务 ${task.id.slice(0, 8)} · ${status.label}`}
      aria-keyshortcuts="Enter"
      tabIndex={0}
      data-task-id={task.id}
      data-status={task.status}
      onClick={() => actions.open(task)}
      onKeyDown={onKeyDown}
      className="group relative flex h-9 cursor-pointer [contain:strict] items-center gap-2 border-b border-divider pl-3 pr-2 text-xs hover:bg-default-100"
    >
      <span className={`absolute inset-y-0 left-0 w-0.5 ${status.barClass}`} aria-hidden />
      <span className="w-16 shrink-0 font-mono tabular-nums text-default-500">{formatClock(rowTime(task), "--:--:--")}</span>
      <span title={status.label} className="shrink-0">
        <StatusIcon status={task.status} />
      </span>
      <TaskTypeLabel type={task.type} className="w-24 shrink-0" />
      <CopyButton value={task.id} label="任务 ID" visibleChars={8} className="shrink-0" />
      {task.marketplace ? (
        <span title={`市场 ${task.marketplace}`} className="shrink-0">
          {marketplaceFlag(task.marketplace)}
        </span>
      ) : null}
      <span title={account.tooltip} className="max-w-32 shrink-0 truncate text-default-600">
        {account.text}
      </span>
      {/* A character, not an icon: under a burst every list brings new rows into view. */}
      <span className="shrink-0 text-default-400" aria-hidden>
        →
      </span>
      <span title={node.tooltip} className="max-w-28 shrink-0 truncate text-default-600">
        {node.text}
      </span>
      {orchestration ? (
        <RowTag title={orchestration.tooltip}>{orchestration.text}</RowTag>
      ) : null}
      {attempt > 0 ? (
        <RowTag tone="warning" title={`第 ${attempt + 1} 次执行`}>
          ↻{attempt}
        </RowTag>
      ) : null}
      <span className="flex min-w-0 flex-1 items-center gap-1">
        {task.failureReason && task.status === "failed" ? (
          <RowTag tone={classifyFailure(task.failureReason).tone}>{classifyFailure(task.failureReason).label}</RowTag>
        ) : null}
        {task.failureReason ? (
          <span className="truncate text-danger" title={task.failureReason}>
            {failureReasonText(task.failureReason)}
          </span>
        ) : null}
      </span>
      <span className="w-14 shrink-0 text-right font-mono tabular-nums text-default-500">
        {formatDuration(task.durationMs)}
      </span>
      <span className="flex w-20 shrink-0 justify-end opacity-30 transition-opacity group-hover:opacity-100 group-focus-within:opacity-100">
        <RowIconButton label="为什么这个节点?" onPress={() => actions.explain(task)}>
          <HelpCircle className="size-3.5" />
        </RowIconButton>
        {isRetryable(task.status) ? (
          <RowIconButton label="重派" onPress={() => actions.retry(task)}>
            <RotateCcw className="size-3.5" />
          </RowIconButton>
        ) : null}
        {isCancellable(task.status) ? (
          <RowIconButton label="取消" onPress={() => actions.cancel(task)}>
            <Ban className="size-3.5" />
          </RowIconButton>
        ) : null}
      </span>
    </div>
  );
}
