import { Chip, Spinner, Tooltip } from "@heroui/react";
import { useCallback } from "react";
import { CopyButton } from "../../cluster/components/CopyButton";
import { WindowedTable, type WindowedColumn } from "../../frame/ui";
import type { OpsVm, VmAction, VmHealth } from "./types";
import { VmCertCell } from "./VmCertCell";
import { VmRowMenu } from "./VmRowMenu";
import { certCell, domainLabel, shortVmId } from "./vmOpsRules";

const COLUMNS: WindowedColumn[] = [
  ["VM", "w-[120px]"],
  ["企业", "w-[140px]"],
  ["云/区域", "w-[130px]"],
  ["IP", "w-[120px]"],
  ["隧道域名", ""],
  ["状态", "w-[70px]"],
  ["证书", "w-[80px]"],
  ["SSH", "w-[60px]"],
  ["操作", "w-[70px]"],
].map(([label, width]) => ({ key: label!, header: label, className: `px-2 ${width}` }));

const STATUS_TONE: Record<string, "success" | "primary"> = { active: "success", running: "primary" };

interface VmOpsTableProps {
  vms: OpsVm[];
  loading: boolean;
  health: Record<string, VmHealth>;
  running: Record<string, VmAction>;
  onCheck: (id: string) => void;
  onRefresh: (id: string) => void;
  onDelete: (vm: OpsVm) => void;
}

type RowHandlers = Pick<VmOpsTableProps, "onCheck" | "onRefresh" | "onDelete">;
/** What a row shows besides its record: its last health result and the action under way. */
type RowState = [VmHealth | undefined, VmAction | undefined];

function VmCells({ vm, state, handlers }: { vm: OpsVm; state: RowState; handlers: RowHandlers }) {
  const [health, action] = state;
  const enterprise = vm.enterpriseName || vm.enterpriseId;
  return (
    <>
      <td className="px-2 py-2">
        <CopyButton value={vm.id} label="VM ID" display={shortVmId(vm.id)} className="whitespace-nowrap" />
      </td>
      <td className="px-2 py-2">
        <span className="block max-w-[130px] truncate" title={vm.enterpriseId}>
          {enterprise}
        </span>
      </td>
      <td className="px-2 py-2">
        <div>{vm.provider}</div>
        <div className="text-xs text-default-500">{vm.region}</div>
      </td>
      <td className="px-2 py-2 font-mono text-xs">
        <div>{vm.publicIp || "—"}</div>
        {vm.eipIp && vm.eipIp !== vm.publicIp ? <div className="text-default-500">{`EIP: ${vm.eipIp}`}</div> : null}
      </td>
      <td className="px-2 py-2">
        {vm.proxyDomain ? (
          <CopyButton
            value={vm.proxyDomain}
            label="域名"
            display={domainLabel(vm.proxyDomain)}
            className="max-w-[240px] truncate !text-success"
          />
        ) : (
          <Chip size="sm" variant="dot" color="warning">
            未注册
          </Chip>
        )}
      </td>
      <td className="px-2 py-2">
        <Chip size="sm" variant="flat" color={STATUS_TONE[vm.status] ?? "default"}>
          {vm.status}
        </Chip>
      </td>
      <td className="px-2 py-2">
        <VmCertCell cell={certCell(health, action === "health")} />
      </td>
      <td className="px-2 py-2">
        {vm.hasLoginPassword ? (
          <Chip size="sm" variant="dot" color="success">
            OK
          </Chip>
        ) : (
          <Tooltip content="cloud_vms.login_password_enc 为空">
            <Chip size="sm" variant="dot" color="danger" title="cloud_vms.login_password_enc 为空">
              ✗
            </Chip>
          </Tooltip>
        )}
      </td>
      <td className="px-2 py-2">
        <VmRowMenu
          vm={vm}
          busy={action !== undefined}
          onCheck={() => handlers.onCheck(vm.id)}
          onRefresh={() => handlers.onRefresh(vm.id)}
          onDelete={() => handlers.onDelete(vm)}
        />
      </td>
    </>
  );
}

// Two lines of text (provider and region) and their padding and border.
const ROW_HEIGHT = 57;
const vmKey = (vm: OpsVm) => vm.id;
const vmAttributes = (vm: OpsVm) => ({ "data-vm-id": vm.id });

export function VmOpsTable({ vms, loading, health, running, onCheck, onRefresh, onDelete }: VmOpsTableProps) {
  const renderCells = useCallback(
    (vm: OpsVm, state: RowState) => <VmCells vm={vm} state={state} handlers={{ onCheck, onRefresh, onDelete }} />,
    [onCheck, onRefresh, onDelete],
  );
  const rowState = useCallback((vm: OpsVm): RowState => [health[vm.id], running[vm.id]], [health, running]);
  return (
    <WindowedTable
      label="vm-ops-list"
      columns={COLUMNS}
      rows={loading ? undefined : vms}
      rowKey={vmKey}
      renderCells={renderCells}
      rowState={rowState}
      rowAttributes={vmAttributes}
      rowHeight={ROW_HEIGHT}
      tableClassName="table-fixed"
      placeholder={
        <tr>
          <td colSpan={COLUMNS.length} className="py-10 text-center">
            <Spinner size="sm" aria-label="加载中" />
          </td>
        </tr>
      }
      empty={<div className="py-10 text-center text-sm text-default-500">无 VM</div>}
    />
  );
}
