import { CalendarRange, Coins, Gauge } from "lucide-react";
import { StatTile } from "../../frame/ui";
import type { Billing } from "../api/types";
import { budgetUse, budgetUseTone, todayCost } from "./budgetRules";

export interface BudgetCardsProps {
  billing: Billing | undefined;
  /** True while the first billing read is on its way (a failed read shows $0.00). */
  billingLoading: boolean;
  dailyBudgetUsd: number;
}

export function BudgetCards({ billing, billingLoading, dailyBudgetUsd }: BudgetCardsProps) {
  const cost = todayCost(billing);
  const use = budgetUse(cost, dailyBudgetUsd);
  const tone = budgetUseTone(use);
  return (
    <div className="grid grid-cols-1 gap-3 md:grid-cols-3" data-testid="budget-cards">
      <StatTile
        Icon={Coins}
        label="今日成本"
        value={billingLoading ? "—" : `$${cost.toFixed(2)}`}
        hint={dailyBudgetUsd > 0 ? `日预算 $${dailyBudgetUsd}` : "未设日预算"}
        tone={tone}
        valueTone={tone}
      />
      <StatTile
        Icon={Gauge}
        label="预算用量"
        value={dailyBudgetUsd > 0 ? `${use.toFixed(0)}%` : "—"}
        tone={tone}
        valueTone={tone}
      />
      <StatTile
        Icon={CalendarRange}
        label="近 30 天累计"
        value={billingLoading ? "—" : `$${(billing?.totalCostUsd ?? 0).toFixed(2)}`}
        tone="primary"
      />
    </div>
  );
}
