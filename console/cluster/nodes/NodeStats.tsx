import { Activity, CirclePause, Hourglass, PlugZap, Server, Wifi } from "lucide-react";
import { StatTile } from "../../frame/ui";
import type { NodeCounts } from "./nodeRules";

/** The six headline counts over the nodes shown; "—" until a list is known. */
export function NodeStats({ counts }: { counts: NodeCounts | undefined }) {
  const show = (n: number | undefined) => (n === undefined ? "—" : n);
  const warnAbove0 = (n: number | undefined) => (n ? "warning" : "default");
  return (
    <div className="grid grid-cols-3 gap-3 lg:grid-cols-6" data-testid="node-stats">
      <StatTile Icon={Server} label="总节点" value={show(counts?.total)} tone="primary" />
      <StatTile Icon={Wifi} label="在线" value={show(counts?.online)} tone="success" valueTone={counts?.online ? "success" : "default"} />
      <StatTile
        Icon={Hourglass}
        label="准入中"
        value={show(counts?.provisioning)}
        hint="能力未达标"
        tone="secondary"
        valueTone={warnAbove0(counts?.provisioning)}
      />
      <StatTile Icon={PlugZap} label="离线" value={show(counts?.offline)} valueTone={warnAbove0(counts?.offline)} />
      <StatTile Icon={CirclePause} label="排空中" value={show(counts?.draining)} tone="warning" valueTone={warnAbove0(counts?.draining)} />
      <StatTile Icon={Activity} label="活跃任务" value={show(counts?.activeTasks)} tone="secondary" />
    </div>
  );
}
