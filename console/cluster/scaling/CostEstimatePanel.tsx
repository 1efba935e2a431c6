import { useQuery } from "@tanstack/react-query";
import { Calculator, Coins, Server, Wallet } from "lucide-react";
import { SectionCard, StatTile } from "../../frame/ui";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { AutoscaleConfig } from "../api/types";
import { estimateCost, HOURS_PER_MONTH } from "./costEstimate";
import { useBilling30d } from "./useBilling30d";

/** What the cluster costs a month now and at its largest, and what the daily budget carries. */
export function CostEstimatePanel({ config }: { config: AutoscaleConfig | undefined }) {
  const summary = useQuery({
    queryKey: clusterKeys.summary(),
    queryFn: ({ signal }) => clusterApi.getStatsSummary({ signal }),
  });
  const billing = useBilling30d();
  // A failed billing read counts as a rate of 0.
  const rate = billing.data?.ratePerNodeHour ?? 0;
  const online = summary.data?.onlineNodes ?? 0;
  const maxNodes = config?.maxNodes ?? 0;
  const budget = config?.dailyBudgetUsd ?? 0;
  const estimate = estimateCost({ rate, online, maxNodes, dailyBudgetUsd: budget });

  return (
    <SectionCard Icon={Calculator} title="预计成本" description={`按 $${rate}/node-hour · ${HOURS_PER_MONTH} h/月估算`}>
      <div className="grid grid-cols-1 gap-3 md:grid-cols-3" data-testid="cost-cards">
        <StatTile
          Icon={Server}
          label="当前规模月成本"
          value={`$${estimate.currentMonthlyUsd}`}
          hint={`${online} 个在线节点`}
          tone="primary"
        />
        <StatTile
          Icon={Coins}
          label="扩容上限月成本"
          value={`$${estimate.maxMonthlyUsd}`}
          hint={`maxNodes = ${maxNodes}`}
          tone="warning"
          valueTone={estimate.maxOverBudget ? "danger" : "default"}
        />
        <StatTile
          Icon={Wallet}
          label="日预算可承载"
          value={estimate.carriedNodes === null ? "未设预算" : `${estimate.carriedNodes} 节点`}
          hint={budget > 0 ? `日预算 $${budget}` : "去「预算与告警」设置"}
          tone="success"
        />
      </div>
    </SectionCard>
  );
}
