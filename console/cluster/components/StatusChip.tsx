import { Chip } from "@heroui/react";
import { statusStyle } from "../tables/taskStatus";
import { StatusIcon } from "./StatusIcon";

export function StatusChip({ status }: { status: string }) {
  const { label, tone } = statusStyle(status);
  return (
    <Chip size="sm" variant="flat" color={tone} startContent={<StatusIcon status={status} className="size-3.5" />}>
      {label}
    </Chip>
  );
}
