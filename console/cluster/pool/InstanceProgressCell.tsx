import { Chip, Progress } from "@heroui/react";
import type { InstanceProgress } from "../api/types";
import { progressView } from "./poolRules";

export function InstanceProgressCell({ progress }: { progress: InstanceProgress | undefined }) {
  if (!progress) return <span className="text-xs text-default-400">空闲</span>;
  const view = progressView(progress);
  return (
    <div className="min-w-48 max-w-72 space-y-1" data-phase={progress.phase}>
      <div className="flex items-center gap-1.5 text-xs">
        <Chip size="sm" variant="flat" color={view.tone}>
          {view.label}
        </Chip>
        <span className="font-mono text-default-600">{progress.taskType}</span>
        <span className="tabular-nums text-default-500">{view.elapsed}</span>
      </div>
      <Progress size="sm" aria-label={view.label} value={view.percent} color={view.tone} />
      <div className="truncate text-[11px] text-default-500" title={progress.url}>
        {progress.url}
        {progress.netRequests > 0 ? ` · ${progress.netRequests} 请求` : ""}
      </div>
      {progress.note ? <div className="text-[11px] text-default-400">{progress.note}</div> : null}
    </div>
  );
}
