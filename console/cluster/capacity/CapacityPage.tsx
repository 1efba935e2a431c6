import { useQuery } from "@tanstack/react-query";
import { Activity, Flame, Gauge, HeartPulse, Server, Sigma } from "lucide-react";
import { LoadErrorPanel } from "../../frame/api";
import { useMemo } from "react";
import { PageHeader, SectionCard, shareRecordsById, StatTile } from "../../frame/ui";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { NodeScore, NodeScoreList } from "../api/types";
import { countCapacity, DEFAULT_WEIGHTS_LINE, SCORING_RULE } from "./capacityRules";
import { ScoreTable } from "./ScoreTable";

const REFRESH_MS = 60_000;
const NO_SCORES: NodeScore[] = [];

function shareScores(previous: NodeScoreList | undefined, next: NodeScoreList): NodeScoreList {
  if (!Array.isArray(next?.scores)) return next;
  const scores = shareRecordsById(previous?.scores, next.scores, (score) => score.nodeId);
  return previous && scores === previous.scores ? previous : { ...next, scores };
}

export default function CapacityPage() {
  const query = useQuery({
    queryKey: clusterKeys.nodeScores(),
    queryFn: ({ signal }) => clusterApi.getNodeScores({ signal }),
    refetchInterval: REFRESH_MS,
    // Unchanged nodes keep their objects, so a refresh draws again only the rows that changed.
    structuralSharing: (previous, next) => shareScores(previous as NodeScoreList | undefined, next as NodeScoreList),
  });
  const scores = query.data?.scores ?? NO_SCORES;
  const counts = useMemo(() => countCapacity(scores), [scores]);
  const known = query.data !== undefined;
  const value = (n: number) => (known ? n : "—");

  return (
    <div className="space-y-4">
      <PageHeader icon={<Gauge />} title="集群容量" description="节点评分滑窗(15min)+ autoscaler 决策依据" />
      {query.isError ? (
        <LoadErrorPanel error={query.error} onRetry={() => void query.refetch()} size="compact" />
      ) : null}
      <div className="grid grid-cols-2 gap-3 xl:grid-cols-4" data-testid="capacity-cards">
        <StatTile
          Icon={Server}
          label="节点总数"
          value={value(counts.total)}
          hint={counts.withoutHistory > 0 ? `${counts.withoutHistory} 节点无评分历史` : undefined}
          tone="primary"
          valueTone="primary"
        />
        <StatTile Icon={HeartPulse} label="健康" value={value(counts.healthy)} tone="success" valueTone="success" />
        <StatTile Icon={Flame} label="高风险" value={value(counts.highRisk)} tone="danger" valueTone="danger" />
        <StatTile Icon={Activity} label="饱和" value={value(counts.saturated)} tone="warning" valueTone="warning" />
      </div>
      {query.isError && !known ? null : (
        <SectionCard noPadding>
          <ScoreTable scores={scores} loading={query.isPending} />
        </SectionCard>
      )}
      <SectionCard Icon={Sigma} title="调度评分公式(v2 §5)">
        <pre className="overflow-x-auto whitespace-pre-wrap rounded-lg bg-content2 p-3 font-mono text-xs text-foreground">
          {SCORING_RULE}
        </pre>
        <p className="mt-2 text-xs text-default-500">{DEFAULT_WEIGHTS_LINE}</p>
      </SectionCard>
    </div>
  );
}
