import { memo } from "react";
import { Button, Chip } from "@heroui/react";
import { ShieldCheck, XCircle } from "lucide-react";
import { useNavigate } from "react-router";
import { EmptyState, RecordBoundary, SectionCard, UNREADABLE_RECORD } from "../../frame/ui";
import type { TaskRecord } from "../api/types";
import { formatAbsoluteTime } from "../format/time";
import { shortDuration } from "./dashboardRules";

const COLUMNS = ["任务 ID", "类型", "节点", "原因", "耗时", "时间"];

function FailedTaskRow({ task, open }: { task: TaskRecord; open: (id: string) => void }) {
  return (
    <tr
      tabIndex={0}
      data-task-id={task.id}
      onClick={() => open(task.id)}
      onKeyDown={(e) => (e.key === "Enter" || e.key === " ") && (e.preventDefault(), open(task.id))}
      className="cursor-pointer border-b border-divider last:border-b-0 hover:bg-default-100"
    >
      <td className="px-4 py-2 font-mono text-xs">{task.id.slice(0, 12)}</td>
      <td className="px-4 py-2">
        <Chip size="sm" variant="flat">
          {task.type}
        </Chip>
      </td>
      <td className="px-4 py-2 text-xs">{task.nodeId || "—"}</td>
      <td className="max-w-72 px-4 py-2">
        <Chip size="sm" variant="flat" color="danger" classNames={{ base: "max-w-full", content: "truncate" }}>
          {task.failureReason || "未知"}
        </Chip>
      </td>
      <td className="px-4 py-2 font-mono text-xs tabular-nums">{shortDuration(task.durationMs)}</td>
      <td className="px-4 py-2 text-xs text-default-500">{formatAbsoluteTime(task.createdAt)}</td>
    </tr>
  );
}

export const RecentFailedPanel = memo(function RecentFailedPanel({ tasks }: { tasks: TaskRecord[] }) {
  const navigate = useNavigate();
  const open = (id: string) => navigate(`/tasks/live?id=${encodeURIComponent(id)}`);
  return (
    <SectionCard
      Icon={XCircle}
      title="近 20 失败任务"
      description="点击行打开任务详情(Drawer · plan §C3)"
      noPadding
      actions={
        <Button size="sm" variant="flat" onPress={() => navigate("/tasks/live?status=failed")}>
          查看全部
        </Button>
      }
    >
      {tasks.length === 0 ? (
        <EmptyState Icon={ShieldCheck} title="近期无失败任务" description="集群运行平稳" size="compact" />
      ) : (
        <div className="overflow-x-auto">
          <table className="w-full text-sm" aria-label="近 20 失败任务">
            <thead>
              <tr className="border-b border-divider text-left text-xs text-default-500">
                {COLUMNS.map((c) => (
                  <th key={c} className="px-4 py-2 font-normal">
                    {c}
                  </th>
                ))}
              </tr>
            </thead>
            <tbody>
              {tasks.map((task) => (
                <RecordBoundary
                  key={task.id}
                  record={task}
                  fallback={
                    <tr className="border-b border-divider">
                      <td colSpan={COLUMNS.length} className="px-4 py-2 text-xs text-danger">
                        {UNREADABLE_RECORD}
                      </td>
                    </tr>
                  }
                >
                  <FailedTaskRow task={task} open={open} />
                </RecordBoundary>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </SectionCard>
  );
});
