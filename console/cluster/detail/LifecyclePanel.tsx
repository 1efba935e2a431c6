import type { TaskRecord } from "../api/types";
import { formatDuration } from "../format/duration";
import { formatAbsoluteTime, formatClock } from "../format/time";
import { isInFlight } from "../tables/taskStatus";
import { lifecycleSteps, type StepState, totalDurationMs } from "./lifecycleSteps";

const DOT: Record<StepState, string> = {
  done: "bg-success",
  failed: "bg-danger",
  current: "bg-primary animate-pulse",
  todo: "bg-default-300",
};
const LABEL: Record<StepState, string> = {
  done: "text-success",
  failed: "text-danger",
  current: "text-primary",
  todo: "text-default-400",
};

export function LifecyclePanel({ task }: { task: TaskRecord }) {
  const total = totalDurationMs(task);
  return (
    <section className="rounded-xl border border-divider bg-content1 p-4" aria-label="执行生命周期">
      <div className="mb-3 flex items-center justify-between text-sm">
        <h3 className="font-medium">执行生命周期</h3>
        <span className="text-default-500">{`总时长 ${total === undefined ? "—" : formatDuration(total)}`}</span>
      </div>
      <ol className="grid grid-cols-4 gap-2">
        {lifecycleSteps(task).map((step, i) => (
          <li key={i} data-state={step.state} className="flex flex-col gap-1 text-xs">
            <span className="flex items-center gap-1.5">
              <span className={`size-2.5 rounded-full ${DOT[step.state]}`} aria-hidden />
              <span className={`font-medium ${LABEL[step.state]}`}>{step.label}</span>
            </span>
            <span className="font-mono tabular-nums text-default-600">
              {step.at ? formatClock(step.at) : step.state === "current" ? "进行中…" : "—"}
            </span>
            {step.sincePreviousMs !== undefined ? (
              <span className="font-mono text-default-400">{`+${formatDuration(step.sincePreviousMs)}`}</span>
            ) : null}
          </li>
        ))}
      </ol>
      {isInFlight(task.status) && task.leaseExpiresAt ? (
        <p className="mt-3 text-xs text-warning">{` Lease 到期 ${formatAbsoluteTime(task.leaseExpiresAt)}`}</p>
      ) : null}
    </section>
  );
}
