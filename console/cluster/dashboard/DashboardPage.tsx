import { useQuery } from "@tanstack/react-query";
import { LayoutDashboard } from "lucide-react";
import { useDeferredValue } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { PageHeader } from "../../frame/ui";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import { AlertsPanel } from "./AlertsPanel";
import { EMPTY_SUMMARY } from "./dashboardRules";
import { RecentFailedPanel } from "./RecentFailedPanel";
import { SummaryCards } from "./SummaryCards";
import { TrendPanel } from "./TrendPanel";
import { TypeBreakdownPanel } from "./TypeBreakdownPanel";

export default function DashboardPage() {
  const summaryQuery = useQuery({
    queryKey: clusterKeys.summary(),
    queryFn: ({ signal }) => clusterApi.getStatsSummary({ signal }),
    refetchInterval: 5_000,
  });
  const failedQuery = useQuery({
    queryKey: clusterKeys.recentFailed(),
    queryFn: ({ signal }) => clusterApi.listTasks({ status: "failed", limit: 20 }, { signal }),
    refetchInterval: 15_000,
  });

  // Once a summary has arrived it stays on screen through later failures.
  const failedWithoutData = summaryQuery.isError && !summaryQuery.data;
  const summary = summaryQuery.data ?? (failedWithoutData ? EMPTY_SUMMARY : undefined);
  const loading = summary === undefined;
  // The charts cost far more to draw than the headline figures: they follow in a render of
  // their own, so a new summary's numbers never wait for them.
  const chartSummary = useDeferredValue(summary);
  const chartsLoading = chartSummary === undefined;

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
        <TrendPanel trend={chartSummary?.trend ?? []} loading={chartsLoading} />
        <TypeBreakdownPanel breakdown={chartSummary?.taskTypeBreakdown ?? []} loading={chartsLoading} />
        <AlertsPanel alerts={summary?.recentAlerts ?? []} loading={loading} />
      </div>
      <RecentFailedPanel tasks={failedQuery.data?.tasks ?? []} />
    </div>
  );
}
