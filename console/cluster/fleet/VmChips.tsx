import { Chip } from "@heroui/react";
import { ownerTypeStyle, provisionPhaseStyle, vmStatusTone } from "../tables/vmFleet";
import { toneDot } from "../components/toneClasses";

export function OwnerTypeChip({ ownerType }: { ownerType: string | undefined }) {
  const { label, tone } = ownerTypeStyle(ownerType);
  if (!ownerType) return <span className="text-default-400">—</span>;
  return (
    <Chip size="sm" variant="flat" color={tone}>
      {label}
    </Chip>
  );
}

export function VmStatusChip({ status }: { status: string }) {
  return (
    <Chip size="sm" variant="flat" color={vmStatusTone(status)} data-vm-status={status}>
      {status}
    </Chip>
  );
}

export function PhaseChip({ phase }: { phase: string | undefined }) {
  if (!phase) return <span className="text-default-400">—</span>;
  const { label, tone, pulsing } = provisionPhaseStyle(phase);
  return (
    <Chip
      size="sm"
      variant="flat"
      color={tone}
      data-phase={phase}
      startContent={<span className={`ml-1 size-1.5 rounded-full ${toneDot(tone)} ${pulsing ? "animate-pulse" : ""}`} aria-hidden />}
    >
      {label}
    </Chip>
  );
}
