import { Chip, Skeleton } from "@heroui/react";
import { ServerOff } from "lucide-react";
import { EmptyState, WindowedTable, type WindowedColumn } from "../../frame/ui";
import type { NodeScore } from "../api/types";
import { toneDot } from "../components/toneClasses";
import { loadRatio, loadTone, percentText, riskTone, shownValue, successTone } from "./capacityRules";

const MISSING = "-";

function LoadCell({ score }: { score: NodeScore }) {
  const ratio = loadRatio(score);
  const width = ratio === undefined ? 0 : Math.min(100, ratio * 100);
  return (
    <div className="flex items-center gap-2">
      <div className="h-1.5 w-20 overflow-hidden rounded-full bg-default-200" role="presentation">
        <div
          data-tone={loadTone(ratio)}
          className={`h-full rounded-full ${toneDot(loadTone(ratio))}`}
          style={{ width: `${width}%` }}
        />
      </div>
      <span className="font-mono text-xs tabular-nums">{`${score.active_tasks}/${score.effective_max || "?"}`}</span>
    </div>
  );
}

function RateChip({ rate, decimals, tone }: { rate: number | undefined; decimals: number; tone: (rate: number) => ReturnType<typeof successTone> }) {
  if (rate === undefined) return <span className="text-default-400">{MISSING}</span>;
  return (
    <Chip size="sm" variant="flat" color={tone(rate)} classNames={{ content: "font-mono tabular-nums" }}>
      {percentText(rate, decimals)}
    </Chip>
  );
}

const latencyText = (ms: number | undefined) => {
  const value = shownValue(ms);
  return value === undefined ? MISSING : `${value} ms`;
};

const COLUMNS: WindowedColumn[] = ["节点", "负载", "成功率(15m)", "平均延迟", "p95 延迟", "风险率", "样本"].map((label) => ({
  key: label,
  header: label,
  className: "px-4",
}));
// Two lines of text (name and id) and their padding and border.
const ROW_HEIGHT = 53;

const scoreKey = (score: NodeScore) => score.nodeId;
const scoreAttributes = (score: NodeScore) => ({ "data-node-id": score.nodeId });

function ScoreCells(score: NodeScore) {
  return (
    <>
      <td className="px-4 py-2">
        <div className="font-semibold text-foreground">{score.node_name}</div>
        <div className="font-mono text-[11px] text-default-500" title={score.nodeId}>
          {score.nodeId.slice(0, 12)}
        </div>
      </td>
      <td className="px-4 py-2">
        <LoadCell score={score} />
      </td>
      <td className="px-4 py-2">
        <RateChip rate={shownValue(score.successRate)} decimals={1} tone={successTone} />
      </td>
      <td className="px-4 py-2 font-mono text-xs tabular-nums">{latencyText(score.avgLatencyMs)}</td>
      <td className="px-4 py-2 font-mono text-xs tabular-nums">{latencyText(score.p95LatencyMs)}</td>
      <td className="px-4 py-2">
        <RateChip rate={shownValue(score.riskSignalRate)} decimals={2} tone={riskTone} />
      </td>
      <td className="px-4 py-2 font-mono text-xs tabular-nums text-default-600">{`n=${score.sampleN ?? 0}`}</td>
    </>
  );
}

export function ScoreTable({ scores, loading }: { scores: readonly NodeScore[]; loading: boolean }) {
  if (loading) {
    return (
      <div aria-busy="true" className="space-y-2 p-4">
        {Array.from({ length: 3 }, (_, i) => (
          <Skeleton key={i} className="h-9 w-full rounded-md" />
        ))}
      </div>
    );
  }
  if (scores.length === 0) {
    return (
      <EmptyState
        Icon={ServerOff}
        title="暂无在线节点"
        description="cluster_nodes status='online' 时才进评分;新节点完成 bootstrap+register 后自动出现"
      />
    );
  }
  return (
    <WindowedTable
      label="节点评分"
      columns={COLUMNS}
      rows={scores}
      rowKey={scoreKey}
      renderCells={ScoreCells}
      rowAttributes={scoreAttributes}
      rowHeight={ROW_HEIGHT}
    />
  );
}
