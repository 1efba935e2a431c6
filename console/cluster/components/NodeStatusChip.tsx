import { Chip } from "@heroui/react";
import { nodeStatusStyle } from "../tables/nodeStatus";

export function NodeStatusChip({ status }: { status: string }) {
  const { label, tone } = nodeStatusStyle(status);
  return (
    <Chip size="sm" variant="flat" color={tone} data-node-status={status}>
      {label}
    </Chip>
  );
}
