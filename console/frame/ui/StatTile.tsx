import type { ComponentType, ReactNode } from "react";
import { toneIconBox, toneValueText, type Tone } from "./tones";

export interface StatTileProps {
  Icon?: ComponentType<{ className?: string }>;
  label?: ReactNode;
  value?: ReactNode;
  hint?: ReactNode;
  tone?: Tone;
  valueTone?: Tone;
}

export function StatTile({ Icon, label, value, hint, tone = "default", valueTone = "default" }: StatTileProps) {
  return (
    <div className="flex items-center gap-3 rounded-xl border border-divider bg-content1 p-4">
      {Icon ? (
        <div className={`flex h-10 w-10 shrink-0 items-center justify-center rounded-lg ${toneIconBox[tone]}`}>
          <Icon className="h-5 w-5" />
        </div>
      ) : null}
      <div className="min-w-0">
        <div className={`text-2xl font-semibold tabular-nums ${toneValueText[valueTone]}`}>{value}</div>
        {label ? <div className="text-xs text-default-500">{label}</div> : null}
        {/* Faded only on the dark canvas: on white an 80 % tone falls below 4.5:1. */}
        {hint ? <div className={`text-[11px] dark:opacity-80 ${toneValueText[valueTone]}`}>{hint}</div> : null}
      </div>
    </div>
  );
}
