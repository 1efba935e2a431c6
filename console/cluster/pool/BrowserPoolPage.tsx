import { Button, Skeleton } from "@heroui/react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Boxes, ListChecks, Server } from "lucide-react";
import { useCallback, useMemo } from "react";
import { useNavigate } from "react-router";
import { LoadErrorPanel, loadErrorMessage } from "../../frame/api";
import { EmptyState, PageHeader, SectionCard } from "../../frame/ui";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { UtilSample } from "../api/types";
import { CapacityPanel } from "./CapacityPanel";
import { NodePoolPanel } from "./NodePoolPanel";
import { PoolStats } from "./PoolStats";
import { EMPTY_TOTALS } from "./poolRules";

const UTILISATION_HOURS = 24;
const NO_SAMPLES: readonly UtilSample[] = [];

function ProgressPanel({ children }: { children: React.ReactNode }) {
  return (
    <SectionCard Icon={ListChecks} title="实例进度">
      {children}
    </SectionCard>
  );
}

export default function BrowserPoolPage() {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const pool = useQuery({
    queryKey: clusterKeys.browserPool(),
    queryFn: ({ signal }) => clusterApi.getBrowserPool({ signal }),
    refetchInterval: 3_000,
  });
  const usage = useQuery({
    queryKey: clusterKeys.poolUtilization(UTILISATION_HOURS),
    queryFn: ({ signal }) => clusterApi.getPoolUtilization(UTILISATION_HOURS, { signal }),
    refetchInterval: 60_000,
  });

  const totals = { ...EMPTY_TOTALS, ...pool.data?.totals };
  const nodes = pool.data?.byNode ?? [];
  const perNode = useMemo(() => new Map((usage.data?.perNode ?? []).map((p) => [p.nodeId, p.samples])), [usage.data]);

  const destroy = useCallback(
    async (nodeId: string, port: number) => {
      try {
        await clusterApi.destroyInstance(nodeId, port);
      } catch (error) {
        toastError(loadErrorMessage(error));
        throw error;
      }
      toastSuccess(`实例 :${port} 已销毁,节点将自动重建`);
      void queryClient.invalidateQueries({ queryKey: clusterKeys.browserPool() });
    },
    [queryClient],
  );

  let body: React.ReactNode;
  if (pool.data === undefined && pool.isError) {
    body = (
      <ProgressPanel>
        <LoadErrorPanel error={pool.error} title="浏览器池加载失败" onRetry={() => void pool.refetch()} size="compact" />
      </ProgressPanel>
    );
  } else if (pool.data === undefined) {
    body = (
      <ProgressPanel>
        <Skeleton className="h-40 w-full rounded-lg" />
      </ProgressPanel>
    );
  } else if (nodes.length === 0) {
    body = (
      <ProgressPanel>
        <EmptyState
          Icon={Server}
          title="暂无节点"
          description="先去「节点列表」注册第一个节点,或启动 agent-node"
          size="compact"
          action={
            <Button size="sm" variant="flat" onPress={() => navigate("/nodes")}>
              去节点列表
            </Button>
          }
        />
      </ProgressPanel>
    );
  } else {
    body = nodes.map((node) => (
      <NodePoolPanel key={node.nodeId} node={node} samples={perNode.get(node.nodeId) ?? NO_SAMPLES} onDestroy={destroy} />
    ));
  }

  return (
    <div className="space-y-4">
      <PageHeader icon={<Boxes />} eyebrow="节点" title="浏览器池" description="档 3 lazy spawn / idle reap · 3s 自动刷新" />
      <CapacityPanel
        totals={totals}
        nodes={nodes}
        samples={usage.data?.cluster ?? NO_SAMPLES}
        fetching={pool.isFetching}
        onRefresh={() => void pool.refetch()}
      />
      <PoolStats totals={totals} />
      {body}
    </div>
  );
}
