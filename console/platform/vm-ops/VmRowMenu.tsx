import { Button, Dropdown, DropdownItem, DropdownMenu, DropdownTrigger } from "@heroui/react";
import { MoreHorizontal } from "lucide-react";
import type { OpsVm } from "./types";
import { canOperate } from "./vmOpsRules";

interface VmRowMenuProps {
  vm: OpsVm;
  busy: boolean;
  onCheck: () => void;
  onRefresh: () => void;
  onDelete: () => void;
}

export function VmRowMenu({ vm, busy, onCheck, onRefresh, onDelete }: VmRowMenuProps) {
  const actions: Record<string, () => void> = { health: onCheck, refresh: onRefresh, delete: onDelete };
  return (
    <Dropdown placement="bottom-end">
      <DropdownTrigger>
        <Button isIconOnly size="sm" variant="light" aria-label={`操作 ${vm.id}`} isLoading={busy}>
          <MoreHorizontal className="size-4" />
        </Button>
      </DropdownTrigger>
      <DropdownMenu
        aria-label={`vm-${vm.id}-actions`}
        disabledKeys={canOperate(vm) ? [] : ["health", "refresh"]}
        onAction={(key) => actions[String(key)]?.()}
      >
        <DropdownItem key="health">检查健康</DropdownItem>
        <DropdownItem key="refresh">刷新证书</DropdownItem>
        <DropdownItem key="delete" className="text-danger" color="danger">
          删除记录
        </DropdownItem>
      </DropdownMenu>
    </Dropdown>
  );
}
