import { Tooltip } from "@heroui/react";
import type { PoolBreakdown } from "../api/types";
import { barSegments } from "./poolRules";

/** Instance states left to right over `total`; what exceeds the width is clipped. */
export function StackedBar({ breakdown, total, className = "h-3" }: { breakdown: PoolBreakdown; total: number; className?: string }) {
  return (
    <div className={`flex w-full overflow-hidden rounded-full bg-default-100 ${className}`} role="img" aria-label="实例状态分布">
      {barSegments(breakdown, total).map((s) => (
        <Tooltip key={s.key} content={`${s.label} ${s.count}`} delay={200}>
          <div className={`h-full shrink-0 ${s.fill}`} style={{ width: `${s.percent}%` }} data-segment={s.key} />
        </Tooltip>
      ))}
    </div>
  );
}
