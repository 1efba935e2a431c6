import { Boxes, PlayCircle, Server } from "lucide-react";
import { StatTile } from "../../frame/ui";
import type { VmRecord } from "../api/types";

export function FleetStats({ vms }: { vms: VmRecord[] | undefined }) {
  const count = (pick: (vm: VmRecord) => boolean) => (vms ? vms.filter(pick).length : undefined);
  const running = count((vm) => vm.status === "running" || vm.status === "active");
  return (
    <div className="grid grid-cols-3 gap-3" data-testid="fleet-stats">
      <StatTile Icon={Boxes} label="VM 总数" value={vms ? vms.length : "—"} />
      <StatTile
        Icon={Server}
        label="集群节点 VM"
        value={count((vm) => vm.ownerType === "cluster-node") ?? "—"}
        tone="secondary"
      />
      <StatTile
        Icon={PlayCircle}
        label="运行中"
        value={running ?? "—"}
        tone="success"
        valueTone={running ? "success" : "default"}
      />
    </div>
  );
}
