import { memo } from "react";
import { Coins, ListTodo, Server, TriangleAlert, CircleCheck } from "lucide-react";
import { StatTile } from "../../frame/ui";
import type { ClusterSummary } from "../api/types";
import { budgetTone, costText, failedTone, onlineNodesTone, queueDepthTone } from "./dashboardRules";

/** The five headline numbers; every value reads "—" until a summary is known. */
export const SummaryCards = memo(function SummaryCards({ summary }: { summary: ClusterSummary | undefined }) {
  const show = (text: (s: ClusterSummary) => string) => (summary ? text(summary) : "—");
  const budget = summary ? budgetTone(summary.todayCostUsd, summary.dailyBudgetUsd) : "success";
  return (
    <div className="grid grid-cols-2 gap-3 md:grid-cols-3 xl:grid-cols-5" data-testid="summary-cards">
      <StatTile
        Icon={Server}
        label="在线节点"
        value={show((s) => `${s.onlineNodes} / ${s.totalNodes}`)}
        tone="success"
        valueTone={summary ? onlineNodesTone(summary.onlineNodes) : "default"}
      />
      <StatTile
        Icon={ListTodo}
        label="队列待处理"
        value={show((s) => `${s.queueDepth}`)}
        tone="primary"
        valueTone={summary ? queueDepthTone(summary.queueDepth) : "default"}
      />
      <StatTile
        Icon={Coins}
        label="今日成本"
        value={show((s) => costText(s.todayCostUsd, s.dailyBudgetUsd))}
        tone={budget}
        valueTone={summary ? budget : "default"}
      />
      <StatTile Icon={CircleCheck} label="今日完成" value={show((s) => `${s.todayCompleted}`)} tone="success" />
      <StatTile
        Icon={TriangleAlert}
        label="失败 / 降级"
        value={show((s) => `${s.todayFailed} / ${s.todayFallback}`)}
        tone="danger"
        valueTone={summary ? failedTone(summary.todayFailed) : "default"}
      />
    </div>
  );
});
