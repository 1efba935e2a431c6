import { useQuery } from "@tanstack/react-query";
import { LayoutDashboard } from "lucide-react";
import { startTransition, useDeferredValue, useEffect, useState } from "react";
import { LoadErrorPanel } from "../../frame/api";
import type { ClusterAlert, TaskRecord, TrendPoint, TypeCount } from "../api/types";
import { PageHeader } from "../../frame/ui";
import { AlertsPanel } from "./AlertsPanel";
import { recentFailedQuery, summaryQuery as summaryQueryOptions } from "./dashboardQueries";
import { EMPTY_SUMMARY } from "./dashboardRules";
import { RecentFailedPanel } from "./RecentFailedPanel";
import { SummaryCards } from "./SummaryCards";
import { TrendPanel } from "./TrendPanel";
import { TypeBreakdownPanel } from "./TypeBreakdownPanel";

// Stand-ins that keep their identity, so the memoised panels skip renders while nothing is known.
const NO_ALERTS: ClusterAlert[] = [];
const NO_TASKS: TaskRecord[] = [];
const NO_POINTS: TrendPoint[] = [];
const NO_COUNTS: TypeCount[] = [];

// Every panel redraws only when its own part of an answer changed: a 5 s refresh that moves the
// headline numbers leaves the charts and the lists as they were.
/** `value` as it was one task ago: what follows it is drawn in a task of its own. */
function useValueATaskLater<T>(value: T, initial: T): T {
  const [later, setLater] = useState(initial);
  useEffect(() => {
    const timer = setTimeout(() => startTransition(() => setLater(value)), 0);
    return () => clearTimeout(timer);
  }, [value]);
  return later;
}

export default function DashboardPage() {
  const summaryQuery = useQuery(summaryQueryOptions);
  const failedQuery = useQuery(recentFailedQuery);

  // Once a summary has arrived it stays on screen through later failures.
  const failedWithoutData = summaryQuery.isError && !summaryQuery.data;
  const summary = summaryQuery.data ?? (failedWithoutData ? EMPTY_SUMMARY : undefined);
  const loading = summary === undefined;
  // The charts cost far more to draw than the headline figures: they follow in renders of their
  // own, so a summary's numbers never wait for them — also on the first render, when the summary
  // may already be in the cache (null: not drawn yet). The chart library draws each chart in
  // several passes that cannot be interrupted, so the second chart waits a task for the first.
  const trendSummary = useDeferredValue(summary ?? null, null);
  const breakdownSummary = useValueATaskLater(trendSummary, null);

  return (
    <div className="space-y-4">
      <PageHeader
        icon={<LayoutDashboard />}
        eyebrow="实时监控"
        title="集群总览"
        description="Tarvel Buyer Cluster · 跨区域 LightPanda 调度"
      />
      {failedWithoutData ? (
        <LoadErrorPanel
          error={summaryQuery.error}
          title="集群总览加载失败"
          onRetry={() => void summaryQuery.refetch()}
          size="compact"
        />
      ) : null}
      <SummaryCards summary={summary} />
      <div className="grid grid-cols-1 gap-4 xl:grid-cols-4">
        <TrendPanel trend={trendSummary?.trend ?? NO_POINTS} loading={trendSummary === null} />
        <TypeBreakdownPanel breakdown={breakdownSummary?.taskTypeBreakdown ?? NO_COUNTS} loading={breakdownSummary === null} />
        <AlertsPanel alerts={summary?.recentAlerts ?? NO_ALERTS} loading={loading} />
      </div>
      <RecentFailedPanel tasks={failedQuery.data?.tasks ?? NO_TASKS} />
    </div>
  );
}
