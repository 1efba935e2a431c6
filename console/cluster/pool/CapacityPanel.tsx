import { Button } from "@heroui/react";
import { Layers, RefreshCw, TriangleAlert } from "lucide-react";
import { useMemo } from "react";
import { SectionCard } from "../../frame/ui";
import type { PoolTotals, UtilSample } from "../api/types";
import { capacitySubtitle, SEGMENTS, selfReduction } from "./poolRules";
import type { NodeRecord } from "./poolView";
import { Sparkline } from "./Sparkline";
import { StackedBar } from "./StackedBar";

interface CapacityPanelProps {
  totals: PoolTotals;
  nodes: readonly NodeRecord[];
  samples: readonly UtilSample[];
  fetching: boolean;
  onRefresh: () => void;
}

function LegendKey({ className, label }: { className: string; label: string }) {
  return (
    <span className="flex items-center gap-1">
      <span className={className} aria-hidden />
      {label}
    </span>
  );
}

export function CapacityPanel({ totals, nodes, samples, fetching, onRefresh }: CapacityPanelProps) {
  const shrunk = useMemo(() => selfReduction(nodes), [nodes]);
  return (
    <SectionCard
      Icon={Layers}
      title="集群容量"
      description={capacitySubtitle(totals)}
      actions={
        <Button size="sm" variant="flat" startContent={fetching ? null : <RefreshCw className="size-4" />} isLoading={fetching} onPress={onRefresh}>
          刷新
        </Button>
      }
    >
      <div className="space-y-3">
        <StackedBar breakdown={totals} total={totals.current} />
        <div className="flex flex-wrap gap-x-4 gap-y-1 text-xs text-default-600">
          {SEGMENTS.map((s) => (
            <span key={s.key} className="flex items-center gap-1">
              <span className={`size-2 rounded-sm ${s.fill}`} aria-hidden />
              {s.label}
              <span className="tabular-nums text-foreground">{totals[s.key]}</span>
            </span>
          ))}
        </div>
        {shrunk.nodes > 0 ? (
          <p className="flex items-start gap-2 rounded-lg bg-warning/10 px-3 py-2 text-xs text-warning">
            <TriangleAlert className="mt-0.5 size-3.5 shrink-0" />
            <span>
              {`${shrunk.nodes} 个节点压力自降中,实时承载比配置低 ${shrunk.instances} 实例 —— 节点 CPU / 内存吃紧,agent 自动收缩。下方逐节点查看,持续高压可考虑升 VM 规格。`}
            </span>
          </p>
        ) : null}
        <div>
          <div className="mb-1 flex flex-wrap items-center justify-between gap-2 text-xs text-default-500">
            <span>近 24h 利用率</span>
            <span className="flex gap-3">
              <LegendKey className="h-0.5 w-3 bg-primary" label="active" />
              <LegendKey className="w-3 border-t border-dashed border-warning" label="effective" />
              <LegendKey className="h-px w-3 bg-default-500" label="declared" />
            </span>
          </div>
          <Sparkline samples={samples} height={48} />
        </div>
      </div>
    </SectionCard>
  );
}
