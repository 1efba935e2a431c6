import { Chip } from "@heroui/react";
import { ChevronRight, Inbox } from "lucide-react";
import { memo } from "react";
import { EmptyState } from "../../frame/ui";
import type { UtilSample } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { toneDot } from "../components/toneClasses";
import { InstanceTable } from "./InstanceTable";
import { noInstancesText, pressureChip, sameNodeRow } from "./poolRules";
import type { NodeLoad, NodeRecord } from "./poolView";
import { Sparkline } from "./Sparkline";
import { StackedBar } from "./StackedBar";

export type DestroyInstance = (nodeId: string, port: number) => Promise<unknown>;

interface NodePoolRowProps {
  node: NodeRecord;
  load: NodeLoad;
  samples: readonly UtilSample[];
  expanded: boolean;
  onToggle: (nodeId: string) => void;
  onDestroy: DestroyInstance;
}

function Figures({ node }: { node: NodeRecord }) {
  return (
    <span className="flex min-w-0 flex-wrap items-center gap-x-2 text-xs text-default-500">
      <span className="font-mono">{node.region}</span>
      {node.instanceType ? <span className="font-mono text-default-400">{node.instanceType}</span> : null}
      <span className="tabular-nums">
        {`${node.activeTasks}/${node.currentInstances} 活跃 · effective ${node.effectiveMax} / declared ${node.declaredMax}`}
        {node.minInstances != null ? ` · min ${node.minInstances}` : ""}
      </span>
    </span>
  );
}

/** Pressure, status and whether the agent answered: what warns stays on the summary line. */
function Signals({ node, load }: { node: NodeRecord; load: NodeLoad }) {
  const pressure = pressureChip(node, load);
  return (
    <span className="flex shrink-0 flex-wrap items-center justify-end gap-1.5">
      {pressure ? (
        <Chip size="sm" variant="flat" color={pressure.tone} data-pressure>
          {pressure.text}
        </Chip>
      ) : null}
      <NodeStatusChip status={node.status} />
      <Chip size="sm" variant="dot" color={node.live ? "success" : "default"} classNames={{ dot: node.live ? undefined : toneDot("default") }}>
        {node.live ? "实时" : "agent 不可达"}
      </Chip>
    </span>
  );
}

function Details({ node, samples, onDestroy }: Pick<NodePoolRowProps, "node" | "samples" | "onDestroy">) {
  const instances = node.instances ?? [];
  const empty = instances.length === 0 ? noInstancesText(node) : undefined;
  return (
    <div id={detailsId(node.nodeId)} className="border-t border-divider bg-default-50/60">
      <div className="space-y-2 px-4 pt-3">
        <StackedBar breakdown={node.breakdown} total={node.currentInstances} className="h-2" />
        <Sparkline samples={samples} height={32} />
      </div>
      <div className="mt-2 border-t border-divider">
        {empty ? (
          <EmptyState Icon={Inbox} title={empty.title} description={empty.description} size="compact" />
        ) : (
          <InstanceTable instances={instances} onDestroy={(port) => onDestroy(node.nodeId, port)} />
        )}
      </div>
    </div>
  );
}

const detailsId = (nodeId: string) => `pool-node-${nodeId.replace(/[^\w-]/g, "_")}`;

/**
 * One node of the pool: a summary line with every figure of its panel heading, and its bar,
 * history and instances below once opened. The line's button opens and closes it.
 * Renders again only when what it shows changed (see sameNodeRow) or it opened or closed.
 */
export const NodePoolRow = memo(
  function NodePoolRow({ node, load, samples, expanded, onToggle, onDestroy }: NodePoolRowProps) {
    return (
      <div data-node-pool={node.nodeId} data-expanded={expanded || undefined} className="border-b border-divider last:border-b-0">
        <div className="flex flex-wrap items-center gap-x-3 gap-y-1 px-3 py-2 hover:bg-default-50">
          <button
            type="button"
            className="flex min-w-0 items-center gap-1.5 rounded-md text-left text-sm font-medium text-foreground outline-none focus-visible:ring-2 focus-visible:ring-primary"
            aria-expanded={expanded}
            aria-controls={expanded ? detailsId(node.nodeId) : undefined}
            data-node-toggle
            onClick={() => onToggle(node.nodeId)}
          >
            <ChevronRight className={`size-4 shrink-0 text-default-400 transition-transform ${expanded ? "rotate-90" : ""}`} aria-hidden />
            <span className="truncate">{node.nodeName}</span>
          </button>
          <Figures node={node} />
          <StackedBar breakdown={node.breakdown} total={node.currentInstances} className="ml-auto h-1.5 !w-24 shrink-0" />
          <Signals node={node} load={load} />
        </div>
        {expanded ? <Details node={node} samples={samples} onDestroy={onDestroy} /> : null}
      </div>
    );
  },
  (a, b) =>
    a.expanded === b.expanded && a.samples === b.samples && a.onToggle === b.onToggle && a.onDestroy === b.onDestroy && sameNodeRow(a.node, a.load, b.node, b.load),
);
