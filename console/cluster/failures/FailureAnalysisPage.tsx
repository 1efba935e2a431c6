import { Skeleton } from "@heroui/react";
import { useQuery } from "@tanstack/react-query";
import { SearchCheck } from "lucide-react";
import { useMemo } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { EmptyState, PageHeader, SectionCard } from "../../frame/ui";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { TaskRecord } from "../api/types";
import { useTaskActions } from "../queue/useTaskActions";
import { downloadDebugBundle } from "./downloadDebugBundle";
import { FailureGroupTable } from "./FailureGroupTable";
import { groupFailures } from "./failureGrouping";

function Celebration() {
  return <span className="text-2xl leading-none">🎉</span>;
}

export default function FailureAnalysisPage() {
  const failures = useQuery({
    queryKey: clusterKeys.failures(),
    queryFn: ({ signal }) => clusterApi.listTasks({ status: "failed", limit: 200 }, { signal }),
    refetchInterval: 30_000,
  });
  // The list is not re-read after a retry; the next refresh shows the change.
  const { retry } = useTaskActions({ refetchQueue: false });
  const tasks = failures.data?.tasks;
  const groups = useMemo(() => groupFailures(tasks ?? []), [tasks]);

  return (
    <div className="space-y-4">
      <PageHeader
        icon={<SearchCheck />}
        title="故障分析"
        description="按 typology 聚合 + 推荐 next action — 失败任务自动 debug-bundle"
      />
      {failures.isError ? (
        <LoadErrorPanel error={failures.error} onRetry={() => void failures.refetch()} size="compact" />
      ) : null}
      {/* Without any list the error panel says it all; a failed refresh keeps what was shown. */}
      {failures.isError && !tasks ? null : (
        <SectionCard noPadding>
          {!tasks ? (
            <div className="space-y-2 p-4">
              {Array.from({ length: 3 }, (_, i) => (
                <Skeleton key={i} className="h-10 w-full rounded-lg" />
              ))}
            </div>
          ) : tasks.length === 0 ? (
            <EmptyState Icon={Celebration} title="过去 24 小时无失败" />
          ) : (
            <FailureGroupTable
              groups={groups}
              onDownload={(task: TaskRecord) => void downloadDebugBundle(task.id)}
              onRetry={(task: TaskRecord) => retry(task.id)}
            />
          )}
        </SectionCard>
      )}
    </div>
  );
}
