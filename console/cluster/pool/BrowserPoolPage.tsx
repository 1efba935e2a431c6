import { Button, Skeleton } from "@heroui/react";
import { type QueryClient, useQuery, useQueryClient } from "@tanstack/react-query";
import { Boxes, ListChecks, Search, Server } from "lucide-react";
import { type Dispatch, type SetStateAction, useDeferredValue, useMemo, useState } from "react";
import { useNavigate } from "react-router";
import { LoadErrorPanel, loadErrorMessage } from "../../frame/api";
import { EmptyState, PageHeader, SectionCard } from "../../frame/ui";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { UtilSample } from "../api/types";
import { CapacityPanel } from "./CapacityPanel";
import { NodeFilterField } from "./NodeFilterField";
import { NodePoolList } from "./NodePoolList";
import { PoolStats } from "./PoolStats";
import { EMPTY_TOTALS, filterWords, nodeMatches } from "./poolRules";
import { nodeSamples, type PackedUtilization } from "./poolDecoding";
import { loadPoolState, loadPoolUtilization } from "./poolRequests";
import { nodeLoad, type NodeRecord, type PoolView } from "./poolView";

const UTILISATION_HOURS = 24;
const NO_SAMPLES: readonly UtilSample[] = [];
const NO_NODES: readonly NodeRecord[] = [];
// A pool this small shows every node opened, as one screen holds them all.
const OPEN_ALL_UP_TO = 12;

function ProgressPanel({ children, description, actions }: { children: React.ReactNode; description?: string; actions?: React.ReactNode }) {
  return (
    <SectionCard Icon={ListChecks} title="实例进度" description={description} actions={actions} noPadding>
      {children}
    </SectionCard>
  );
}

function toggled(set: ReadonlySet<string>, id: string): ReadonlySet<string> {
  const next = new Set(set);
  if (!next.delete(id)) next.add(id);
  return next;
}

// The page's functions that outlive a render are made out here: one made in a render holds that
// render's whole scope for as long as it is kept, the node list of that moment included (every
// refresh that changes a node's record makes a new one of 1,000 nodes).
const samplesReader = (packed: PackedUtilization | undefined) => (nodeId: string) => nodeSamples(packed, nodeId);
const loadReader = (view: PoolView | undefined) => (nodeId: string) => nodeLoad(view, nodeId);
const toggler = (setFlipped: Dispatch<SetStateAction<ReadonlySet<string>>>) => (nodeId: string) =>
  setFlipped((set) => toggled(set, nodeId));
const instanceDestroyer = (queryClient: QueryClient) => async (nodeId: string, port: number) => {
  try {
    await clusterApi.destroyInstance(nodeId, port);
  } catch (error) {
    toastError(loadErrorMessage(error));
    throw error;
  }
  toastSuccess(`实例 :${port} 已销毁,节点将自动重建`);
  void queryClient.invalidateQueries({ queryKey: clusterKeys.browserPool() });
};

export default function BrowserPoolPage() {
  const navigate = useNavigate();
  const queryClient = useQueryClient();
  const pool = useQuery({
    queryKey: clusterKeys.browserPool(),
    queryFn: ({ signal }) => loadPoolState(queryClient.getQueryData<PoolView>(clusterKeys.browserPool()), signal),
    refetchInterval: 3_000,
    // The answer is merged into the cached one already (unchanged nodes kept as they were).
    structuralSharing: false,
  });
  const usage = useQuery({
    queryKey: clusterKeys.poolUtilization(UTILISATION_HOURS),
    queryFn: ({ signal }) =>
      loadPoolUtilization(UTILISATION_HOURS, queryClient.getQueryData<PackedUtilization>(clusterKeys.poolUtilization(UTILISATION_HOURS)), signal),
    refetchInterval: 60_000,
    structuralSharing: false,
  });

  const [filter, setFilter] = useState("");
  // Nodes the operator opened or closed against the default.
  const [flipped, setFlipped] = useState<ReadonlySet<string>>(() => new Set());
  const onToggle = useMemo(() => toggler(setFlipped), []);

  const totals = useMemo(() => ({ ...EMPTY_TOTALS, ...pool.data?.totals }), [pool.data?.totals]);
  const nodes = pool.data?.byNode ?? NO_NODES;
  const samplesOf = useMemo(() => samplesReader(usage.data), [usage.data]);
  const loadOf = useMemo(() => loadReader(pool.data), [pool.data]);
  // Typing stays immediate; the list follows in a render that a keystroke may interrupt.
  const shownFilter = useDeferredValue(filter);
  const shown = useMemo(() => {
    const words = filterWords(shownFilter);
    return words.length === 0 ? nodes : nodes.filter((node) => nodeMatches(node, words));
  }, [nodes, shownFilter]);

  const destroy = useMemo(() => instanceDestroyer(queryClient), [queryClient]);

  const filterField = <NodeFilterField value={filter} onValueChange={setFilter} />;

  let body: React.ReactNode;
  if (pool.data === undefined && pool.isError) {
    body = (
      <ProgressPanel>
        <div className="p-4">
          <LoadErrorPanel error={pool.error} title="浏览器池加载失败" onRetry={() => void pool.refetch()} size="compact" />
        </div>
      </ProgressPanel>
    );
  } else if (pool.data === undefined) {
    body = (
      <ProgressPanel>
        <div className="p-4">
          <Skeleton className="h-40 w-full rounded-lg" />
        </div>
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
    body = (
      <ProgressPanel description={shown === nodes ? `${nodes.length} 个节点` : `${shown.length} / ${nodes.length} 个节点`} actions={filterField}>
        {shown.length === 0 ? (
          <EmptyState Icon={Search} title="没有匹配的节点" size="compact" />
        ) : (
          <NodePoolList
            nodes={shown}
            loadOf={loadOf}
            samplesOf={samplesOf}
            openByDefault={nodes.length <= OPEN_ALL_UP_TO}
            flipped={flipped}
            onToggle={onToggle}
            onDestroy={destroy}
          />
        )}
      </ProgressPanel>
    );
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
