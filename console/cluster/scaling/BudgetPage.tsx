import { Tab, Tabs } from "@heroui/react";
import { PiggyBank } from "lucide-react";
import { PageHeader } from "../../frame/ui";
import { AlertChannelsPanel } from "./AlertChannelsPanel";
import { BudgetCards } from "./BudgetCards";
import { BudgetLimitsPanel } from "./BudgetLimitsPanel";
import { dailyBudgetOf } from "./budgetRules";
import { CostChartPanel } from "./CostChartPanel";
import { useAutoscaleConfig } from "./useAutoscaleConfig";
import { useBilling30d } from "./useBilling30d";

const BILLING_REFRESH_MS = 5 * 60_000;

export default function BudgetPage() {
  const config = useAutoscaleConfig();
  const billing = useBilling30d(BILLING_REFRESH_MS);
  // A failed configuration read leaves the forms at their no-configuration values.
  const form = { config: config.data, version: config.dataUpdatedAt, loading: config.isPending };
  return (
    <div className="space-y-4">
      <PageHeader icon={<PiggyBank />} eyebrow="弹性" title="预算与告警" description="每日 / 每月预算 + 多通道告警 + 30 天成本曲线" />
      <BudgetCards billing={billing.data} billingLoading={billing.isPending} dailyBudgetUsd={dailyBudgetOf(config.data)} />
      <Tabs aria-label="预算与告警" variant="underlined" color="primary">
        <Tab key="limits" title="预算上限">
          <BudgetLimitsPanel {...form} />
        </Tab>
        <Tab key="channels" title="告警通道">
          <AlertChannelsPanel {...form} />
        </Tab>
        <Tab key="cost" title="30 天成本">
          <CostChartPanel billing={billing.data} />
        </Tab>
      </Tabs>
    </div>
  );
}
