import type { PoolBreakdown } from "../api/types";
import { barSegments } from "./poolRules";

/**
 * Instance states left to right over `total`; what exceeds the width is clipped. Each segment
 * names its count in the browser's own tooltip: a bar is drawn per node and per refresh, and a
 * tooltip component per segment cost more than the bar.
 */
export function StackedBar({ breakdown, total, className = "h-3" }: { breakdown: PoolBreakdown; total: number; className?: string }) {
  return (
    <div className={`flex w-full overflow-hidden rounded-full bg-default-100 ${className}`} role="img" aria-label="实例状态分布">
      {barSegments(breakdown, total).map((s) => (
        <div key={s.key} className={`h-full shrink-0 ${s.fill}`} style={{ width: `${s.percent}%` }} title={`${s.label} ${s.count}`} data-segment={s.key} />
      ))}
    </div>
  );
}
