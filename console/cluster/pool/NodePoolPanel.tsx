import { Chip } from "@heroui/react";
import { Cpu, Inbox } from "lucide-react";
import { EmptyState, SectionCard } from "../../frame/ui";
import type { NodePool, UtilSample } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { toneDot } from "../components/toneClasses";
import { InstanceTable } from "./InstanceTable";
import { noInstancesText, pressureChip } from "./poolRules";
import { Sparkline } from "./Sparkline";
import { StackedBar } from "./StackedBar";

interface NodePoolPanelProps {
  node: NodePool;
  samples: readonly UtilSample[];
  onDestroy: (nodeId: string, port: number) => Promise<unknown>;
}

function Subtitle({ node }: { node: NodePool }) {
  return (
    <span className="flex flex-wrap items-center gap-x-2">
      <span className="font-mono">{node.region}</span>
      {node.instanceType ? <span className="font-mono text-default-400">{node.instanceType}</span> : null}
      <span className="tabular-nums">
        {`${node.activeTasks}/${node.currentInstances} 活跃 · effective ${node.effectiveMax} / declared ${node.declaredMax}`}
        {node.minInstances != null ? ` · min ${node.minInstances}` : ""}
      </span>
    </span>
  );
}

export function NodePoolPanel({ node, samples, onDestroy }: NodePoolPanelProps) {
  const pressure = pressureChip(node);
  const instances = node.instances ?? [];
  const empty = instances.length === 0 ? noInstancesText(node) : undefined;
  return (
    <div data-node-pool={node.nodeId}>
      <SectionCard
        Icon={Cpu}
        title={node.nodeName}
        description={<Subtitle node={node} />}
        noPadding
        actions={
          <div className="flex flex-wrap items-center gap-1.5">
            {pressure ? (
              <Chip size="sm" variant="flat" color={pressure.tone} data-pressure>
                {pressure.text}
              </Chip>
            ) : null}
            <NodeStatusChip status={node.status} />
            <Chip
              size="sm"
              variant="dot"
              color={node.live ? "success" : "default"}
              classNames={{ dot: node.live ? undefined : toneDot("default") }}
            >
              {node.live ? "实时" : "agent 不可达"}
            </Chip>
          </div>
        }
      >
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
      </SectionCard>
    </div>
  );
}
