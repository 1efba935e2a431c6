import { memo } from "react";
import { PieChart as PieIcon } from "lucide-react";
import { Cell, Legend, Pie, PieChart, ResponsiveContainer, Tooltip } from "recharts";
import { EmptyState, legendName, SectionCard } from "../../frame/ui";
import type { TypeCount } from "../api/types";
import { sliceColour } from "./dashboardRules";
import { PanelPlaceholder } from "./PanelPlaceholder";

export const TypeBreakdownPanel = memo(function TypeBreakdownPanel({ breakdown, loading }: { breakdown: TypeCount[]; loading: boolean }) {
  return (
    <SectionCard Icon={PieIcon} title="任务类型分布" description="按 type 聚合">
      {loading ? (
        <PanelPlaceholder />
      ) : breakdown.length === 0 ? (
        <EmptyState Icon={PieIcon} title="暂无任务" size="compact" />
      ) : (
        <div className="h-56">
          <ResponsiveContainer width="100%" height="100%">
            <PieChart>
              <Pie
                data={breakdown}
                dataKey="count"
                nameKey="type"
                innerRadius={40}
                outerRadius={70}
                paddingAngle={2}
                isAnimationActive={false}
              >
                {breakdown.map((entry, i) => (
                  <Cell key={entry.type} fill={sliceColour(i)} />
                ))}
              </Pie>
              <Tooltip />
              <Legend wrapperStyle={{ fontSize: 11 }} formatter={legendName} />
            </PieChart>
          </ResponsiveContainer>
        </div>
      )}
    </SectionCard>
  );
});
