import type { UtilSample } from "../api/types";
import { sparklineGeometry } from "./poolRules";

/** Active, effective and declared capacity over time, as plain paths (drawn every 3 s). */
export function Sparkline({ samples, height }: { samples: readonly UtilSample[]; height: number }) {
  const geometry = sparklineGeometry(samples);
  if (!geometry) {
    const text = samples.length === 1 ? `刚开始采样 · 当前 ${samples[0]!.active}` : "暂无采样(需运行 ≥1 分钟)";
    return (
      <div className="flex items-center text-xs text-default-400" style={{ height }}>
        {text}
      </div>
    );
  }
  return (
    <div className="relative w-full" style={{ height }}>
      <svg viewBox="0 0 100 30" preserveAspectRatio="none" className="h-full w-full overflow-visible" aria-hidden>
        <path d={geometry.declared} fill="none" className="stroke-default-500" strokeWidth={1} vectorEffect="non-scaling-stroke" />
        <path
          d={geometry.effective}
          fill="none"
          className="stroke-warning"
          strokeWidth={1.25}
          strokeDasharray="4 3"
          vectorEffect="non-scaling-stroke"
        />
        <path d={geometry.active} fill="none" className="stroke-primary" strokeWidth={2} vectorEffect="non-scaling-stroke" />
      </svg>
      {/* A dot drawn in the stretched box would be an ellipse; place it over the box instead. */}
      <span
        className="absolute size-1.5 -translate-x-1/2 -translate-y-1/2 rounded-full bg-primary"
        style={{ left: `${geometry.last.x}%`, top: `${(geometry.last.y / 30) * 100}%` }}
        aria-hidden
      />
      <span className="absolute right-0 top-0 rounded bg-content1/80 px-1 font-mono text-[10px] tabular-nums text-default-500">
        {geometry.label}
      </span>
    </div>
  );
}
