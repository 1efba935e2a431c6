import { Chip } from "@heroui/react";
import type { SpecLimits } from "../api/types";
import type { Tone } from "../../frame/ui";

export function specSourceChip(source: string): { label: string; tone: Tone } {
  if (source === "table") return { label: "硬编码表命中", tone: "success" };
  if (source === "adapter") return { label: "云 API 查得", tone: "primary" };
  return { label: "兜底保守值", tone: "warning" };
}

/** "规格:2 vCPU / 8 GB · idle reap 300s", or nothing when the machine's size is unknown. */
export function specSizeLine(limits: SpecLimits): string | undefined {
  if (limits.vcpu == null && limits.memGb == null) return undefined;
  return `规格:${limits.vcpu ?? "?"} vCPU / ${limits.memGb ?? "?"} GB · idle reap ${Math.round(limits.idleReapMs / 1000)}s`;
}

function Figure({ label, value }: { label: string; value: number }) {
  return (
    <div>
      <div className="text-lg font-semibold tabular-nums text-foreground">{value}</div>
      <div className="text-[11px] text-default-500">{label}</div>
    </div>
  );
}

/** The pool sizing the server derives for the chosen machine type. */
export function SpecPreviewBox({ limits }: { limits: SpecLimits }) {
  const chip = specSourceChip(limits.source);
  const size = specSizeLine(limits);
  return (
    <div className="rounded-lg border border-divider bg-content2 p-3" data-testid="spec-preview">
      <div className="mb-2 flex items-center justify-between gap-2">
        <span className="text-xs font-medium text-foreground">浏览器池容量(自动推算)</span>
        <Chip size="sm" variant="flat" color={chip.tone}>
          {chip.label}
        </Chip>
      </div>
      <div className="grid grid-cols-3 gap-2">
        <Figure label="硬上限" value={limits.max} />
        <Figure label="预热" value={limits.min} />
        <Figure label="稳态空闲" value={limits.targetIdle} />
      </div>
      {size ? <p className="mt-2 text-xs text-default-500">{size}</p> : null}
      {limits.note ? <p className="mt-1 text-xs text-warning">{limits.note}</p> : null}
    </div>
  );
}
