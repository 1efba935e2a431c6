import { externalLink } from "../../../frame/addresses/addressRules";
import type { TaskRecord } from "../../api/types";
import { formatDuration } from "../../format/duration";
import { formatAbsoluteTime, formatRelativeTime } from "../../format/time";
import { statusStyle } from "../../tables/taskStatus";
import { taskTypeInfo } from "../../tables/taskTypes";
import { DetailRow } from "../DetailRow";
import { attemptText } from "../detailTexts";

const whenText = (stamp: string) => `${formatAbsoluteTime(stamp)} · ${formatRelativeTime(stamp)}`;

export function SummaryTab({ task }: { task: TaskRecord }) {
  const targetLink = externalLink(task.targetUrl);
  return (
    <dl>
      <DetailRow label="任务类型">{`${taskTypeInfo(task.type).label}(${task.type})`}</DetailRow>
      <DetailRow label="状态">{statusStyle(task.status).label}</DetailRow>
      <DetailRow label="重试次数">{attemptText(task.attempt)}</DetailRow>
      <DetailRow label="任务 ID" copyValue={task.id}>
        <span className="font-mono">{task.id}</span>
      </DetailRow>
      {task.buyerTaskId ? (
        <DetailRow label="业务任务 ID" copyValue={task.buyerTaskId}>
          <span className="font-mono">{task.buyerTaskId}</span>
        </DetailRow>
      ) : null}
      {task.batchId ? (
        <DetailRow label="批次 ID" copyValue={task.batchId}>
          <span className="font-mono">{task.batchId}</span>
        </DetailRow>
      ) : null}
      {task.chainId ? (
        <DetailRow label="链 ID" copyValue={task.chainId}>
          <span className="font-mono">{task.chainId}</span>
        </DetailRow>
      ) : null}
      {task.chainStepKey ? <DetailRow label="链步骤">{task.chainStepKey}</DetailRow> : null}
      {task.targetAsin ? (
        <DetailRow label="目标 ASIN" copyValue={task.targetAsin}>
          <span className="font-mono">{task.targetAsin}</span>
        </DetailRow>
      ) : null}
      {task.targetUrl ? (
        <DetailRow label="目标 URL">
          {targetLink ? (
            <a href={targetLink} target="_blank" rel="noopener noreferrer" className="text-primary underline">
              {task.targetUrl}
            </a>
          ) : (
            <span className="break-all">{task.targetUrl}</span>
          )}
        </DetailRow>
      ) : null}
      <DetailRow label="创建时间">{whenText(task.assignedAt ?? task.createdAt)}</DetailRow>
      {task.completedAt ? <DetailRow label="完成时间">{whenText(task.completedAt)}</DetailRow> : null}
      <DetailRow label="执行耗时">{formatDuration(task.durationMs)}</DetailRow>
    </dl>
  );
}
