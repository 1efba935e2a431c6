import { memo } from "react";
import { TrendingUp } from "lucide-react";
import { CartesianGrid, Line, LineChart, ResponsiveContainer, Tooltip, XAxis, YAxis } from "recharts";
import { chartTick, EmptyState, SectionCard } from "../../frame/ui";
import type { TrendPoint } from "../api/types";
import { PanelPlaceholder } from "./PanelPlaceholder";

export const TrendPanel = memo(function TrendPanel({ trend, loading }: { trend: TrendPoint[]; loading: boolean }) {
  return (
    <SectionCard Icon={TrendingUp} title="24h 任务趋势" description="完成 / 失败 / 降级" className="xl:col-span-2">
      {loading ? (
        <PanelPlaceholder />
      ) : trend.length === 0 ? (
        <EmptyState Icon={TrendingUp} title="暂无趋势数据" description="集群尚未产生任务事件" size="compact" />
      ) : (
        // On white the completed line takes a darker green of the same hue, for 3:1 against the card.
        <div className="h-56 [--trend-completed:#059669] dark:[--trend-completed:#10B981]">
          <ResponsiveContainer width="100%" height="100%">
            <LineChart data={trend} margin={{ top: 8, right: 8, bottom: 0, left: -16 }}>
              <CartesianGrid strokeDasharray="3 3" stroke="var(--color-divider, #DBE0E4)" vertical={false} />
              {/* Fixed label steps: letting the chart find which labels fit measures every one
                  of them in the page, the larger part of drawing the chart. Every third hour
                  fits the narrowest panel. */}
              <XAxis dataKey="hour" tick={chartTick} interval={2} />
              <YAxis allowDecimals={false} tick={chartTick} interval={0} />
              <Tooltip />
              <Line type="monotone" dataKey="completed" name="完成" stroke="var(--trend-completed)" dot={false} isAnimationActive={false} />
              <Line type="monotone" dataKey="failed" name="失败" stroke="#F43F5E" dot={false} isAnimationActive={false} />
              <Line
                type="monotone"
                dataKey="fallback"
                name="降级桌面"
                stroke="#D946EF"
                strokeDasharray="3 3"
                dot={false}
                isAnimationActive={false}
              />
            </LineChart>
          </ResponsiveContainer>
        </div>
      )}
    </SectionCard>
  );
});
