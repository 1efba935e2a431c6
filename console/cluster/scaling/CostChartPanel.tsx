import { LineChart as ChartIcon } from "lucide-react";
import { Area, AreaChart, CartesianGrid, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { chartTick, EmptyState, SectionCard } from "../../frame/ui";
import type { Billing } from "../api/types";

/** 2025-03-01 reads 03-01. */
const dayLabel = (date: string) => date.slice(5);

export function CostChartPanel({ billing }: { billing: Billing | undefined }) {
  // Without billing (still loading, or the read failed) the subtitle keeps saying so.
  const description = billing
    ? `累计 $${billing.totalCostUsd.toFixed(2)} · 单价 $${billing.ratePerNodeHour}/node-hour`
    : "加载中…";
  return (
    <SectionCard Icon={ChartIcon} title="近 30 天成本曲线" description={description}>
      {!billing || billing.series.length === 0 ? (
        <EmptyState Icon={ChartIcon} title="暂无成本数据" description="集群尚未跑过任务" size="compact" />
      ) : (
        <div className="h-64" data-testid="cost-chart">
          <ResponsiveContainer width="100%" height="100%">
            <AreaChart data={billing.series} margin={{ top: 8, right: 8, bottom: 0, left: -8 }}>
              <defs>
                <linearGradient id="cost-fill" x1="0" y1="0" x2="0" y2="1">
                  <stop offset="0%" stopColor="#D946EF" stopOpacity={0.6} />
                  <stop offset="100%" stopColor="#D946EF" stopOpacity={0.05} />
                </linearGradient>
              </defs>
              <CartesianGrid strokeDasharray="3 3" stroke="var(--color-divider, #DBE0E4)" vertical={false} />
              <XAxis dataKey="date" tickFormatter={dayLabel} tick={chartTick} interval="preserveStartEnd" />
              <YAxis tick={chartTick} tickFormatter={(value: number) => `$${value}`} />
              <Tooltip labelFormatter={(label) => dayLabel(String(label))} formatter={(value) => `$${Number(value).toFixed(2)}`} />
              <Area
                type="monotone"
                dataKey="costUsd"
                name="成本 (USD)"
                stroke="#C026D3"
                strokeWidth={2}
                fill="url(#cost-fill)"
                isAnimationActive={false}
              />
            </AreaChart>
          </ResponsiveContainer>
        </div>
      )}
    </SectionCard>
  );
}
