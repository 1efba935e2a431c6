import { Button, Chip } from "@heroui/react";
import { Ban, HelpCircle, RotateCcw } from "lucide-react";
import { useEffect, useRef } from "react";
import type { TaskRecord } from "../api/types";
import { CopyButton } from "../components/CopyButton";
import { StatusChip } from "../components/StatusChip";
import { toneDot } from "../components/toneClasses";
import { isCancellable, isRetryable, statusStyle } from "../tables/taskStatus";
import { taskTypeInfo } from "../tables/taskTypes";

export interface TaskDetailActions {
  retry: (task: TaskRecord) => void;
  cancel: (task: TaskRecord) => void;
  explain: (task: TaskRecord) => void;
}

export function TaskDetailHeader({ task, actions }: { task: TaskRecord; actions: TaskDetailActions }) {
  const { label, Icon } = taskTypeInfo(task.type);
  const attempt = task.attempt ?? 0;
  const retryable = isRetryable(task.status);
  const cancellable = isCancellable(task.status);
  const explainRef = useRef<HTMLButtonElement>(null);
  const offered = `${retryable}/${cancellable}`;
  const offeredBefore = useRef(offered);
  // 重派 and 取消 go away once the task moves on; if one of them had the focus, it stays in the
  // drawer (on 派发原因) instead of falling out of it, where Escape no longer closes the drawer.
  useEffect(() => {
    if (offeredBefore.current !== offered && document.activeElement === document.body) explainRef.current?.focus();
    offeredBefore.current = offered;
  }, [offered]);
  return (
    <div className="flex flex-wrap items-start justify-between gap-3">
      <div className="flex min-w-0 items-start gap-3">
        <div
          className={`flex size-10 shrink-0 items-center justify-center rounded-lg text-white ${toneDot(statusStyle(task.status).tone)}`}
        >
          <Icon className="size-5" aria-hidden />
        </div>
        <div className="min-w-0">
          <div className="flex flex-wrap items-center gap-2">
            <span className="text-base font-semibold" title={`原始 type=${task.type}`}>
              {label}
            </span>
            <StatusChip status={task.status} />
            {attempt > 0 ? (
              <Chip size="sm" variant="flat" color="warning">{`第 ${attempt + 1} 次`}</Chip>
            ) : null}
            {task.fallbackToDesktop ? (
              <Chip size="sm" variant="flat" color="secondary">
                已降级到桌面
              </Chip>
            ) : null}
          </div>
          <div className="mt-1 flex flex-wrap items-center gap-1 text-xs text-default-500">
            <CopyButton value={task.id} label="任务 ID" />
            {task.traceId ? (
              <>
                <span>·</span>
                <CopyButton value={task.traceId} label="Trace ID" display={`trace ${task.traceId.slice(0, 12)}`} />
              </>
            ) : null}
          </div>
        </div>
      </div>
      <div className="flex flex-wrap gap-2">
        <Button
          ref={explainRef}
          size="sm"
          variant="flat"
          title="为什么这个节点?"
          startContent={<HelpCircle className="size-3.5" />}
          onPress={() => actions.explain(task)}
        >
          派发原因
        </Button>
        {retryable ? (
          <Button size="sm" color="primary" startContent={<RotateCcw className="size-3.5" />} onPress={() => actions.retry(task)}>
            重派
          </Button>
        ) : null}
        {cancellable ? (
          <Button size="sm" color="danger" variant="flat" startContent={<Ban className="size-3.5" />} onPress={() => actions.cancel(task)}>
            取消
          </Button>
        ) : null}
      </div>
    </div>
  );
}
