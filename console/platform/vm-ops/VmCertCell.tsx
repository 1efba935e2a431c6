import { Chip, Spinner, Tooltip } from "@heroui/react";
import type { CertCell } from "./vmOpsRules";

export function VmCertCell({ cell }: { cell: CertCell }) {
  switch (cell.kind) {
    case "checking":
      return <Spinner size="sm" aria-label="检查中" />;
    case "unchecked":
      return <span className="text-xs text-default-400">未检查</span>;
    case "error":
      return (
        <Tooltip content={cell.error}>
          <span className="text-xs text-danger" title={cell.error}>
            无法检查
          </span>
        </Tooltip>
      );
    case "none":
      return <span className="text-xs text-danger">无证书</span>;
    case "days":
      return (
        <Tooltip content={`notAfter: ${cell.notAfter}`}>
          <Chip size="sm" variant="flat" color={cell.tone}>{`${cell.days} 天`}</Chip>
        </Tooltip>
      );
  }
}
