import { Gauge, PlayCircle, ShieldCheck, Zap } from "lucide-react";
import { StatTile } from "../../frame/ui";
import type { PoolTotals } from "../api/types";
import { utilisation } from "./poolRules";

export function PoolStats({ totals }: { totals: PoolTotals }) {
  const use = utilisation(totals.active, totals.effective);
  return (
    <div className="grid grid-cols-2 gap-3 lg:grid-cols-4" data-testid="pool-stats">
      <StatTile
        Icon={PlayCircle}
        label="活跃"
        value={totals.active}
        hint="正在跑任务的实例"
        tone="warning"
        valueTone={totals.active > 0 ? "warning" : "default"}
      />
      <StatTile Icon={Zap} label="空闲" value={totals.ready} hint="ready 可立即接活" tone="success" valueTone="success" />
      <StatTile
        Icon={ShieldCheck}
        label="安全容量"
        value={totals.safe}
        hint={`effective ${totals.effective} - active ${totals.active}`}
        tone="primary"
      />
      <StatTile
        Icon={Gauge}
        label="利用率"
        value={<span data-tone={use.tone}>{`${use.percent}%`}</span>}
        hint="active / effective"
        tone={use.tone}
        valueTone={use.tone}
      />
    </div>
  );
}
