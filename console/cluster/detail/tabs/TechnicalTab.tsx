import type { TaskRecord } from "../../api/types";
import { formatSize } from "../../format/size";
import { formatAbsoluteTime } from "../../format/time";
import { DetailRow } from "../DetailRow";

export function TechnicalTab({ task }: { task: TaskRecord }) {
  return (
    <dl>
      <DetailRow label="Trace ID" copyValue={task.traceId}>
        <span className="font-mono">{task.traceId || "(无)"}</span>
      </DetailRow>
      <DetailRow label="派发时刻">{formatAbsoluteTime(task.assignedAt ?? task.createdAt)}</DetailRow>
      <DetailRow label="认领时刻">{formatAbsoluteTime(task.claimedAt)}</DetailRow>
      <DetailRow label="开始时刻">{formatAbsoluteTime(task.startedAt)}</DetailRow>
      <DetailRow label="结束时刻">{formatAbsoluteTime(task.completedAt)}</DetailRow>
      <DetailRow label="Lease 到期">{formatAbsoluteTime(task.leaseExpiresAt)}</DetailRow>
      <DetailRow label="降级到桌面">{task.fallbackToDesktop ? "是" : "否"}</DetailRow>
      <DetailRow label="结果 schema">{task.resultSchemaVersion || "—"}</DetailRow>
      <DetailRow label="结果大小">{formatSize(task.resultSizeBytes)}</DetailRow>
    </dl>
  );
}
