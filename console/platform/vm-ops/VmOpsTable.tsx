import { Chip, Spinner, Tooltip } from "@heroui/react";
import { CopyButton } from "../../cluster/components/CopyButton";
import type { OpsVm, VmAction, VmHealth } from "./types";
import { VmCertCell } from "./VmCertCell";
import { VmRowMenu } from "./VmRowMenu";
import { certCell, domainLabel, shortVmId } from "./vmOpsRules";

const COLUMNS: [string, string][] = [
  ["VM", "w-[120px]"],
  ["企业", "w-[140px]"],
  ["云/区域", "w-[130px]"],
  ["IP", "w-[120px]"],
  ["隧道域名", ""],
  ["状态", "w-[70px]"],
  ["证书", "w-[80px]"],
  ["SSH", "w-[60px]"],
  ["操作", "w-[70px]"],
];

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

function Row({ vm, ...props }: { vm: OpsVm } & Omit<VmOpsTableProps, "vms" | "loading">) {
  const action = props.running[vm.id];
  const enterprise = vm.enterpriseName || vm.enterpriseId;
  return (
    <tr data-vm-id={vm.id} className="border-b border-divider last:border-b-0">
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
        <VmCertCell cell={certCell(props.health[vm.id], action === "health")} />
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
          onCheck={() => props.onCheck(vm.id)}
          onRefresh={() => props.onRefresh(vm.id)}
          onDelete={() => props.onDelete(vm)}
        />
      </td>
    </tr>
  );
}

export function VmOpsTable({ vms, loading, ...rowProps }: VmOpsTableProps) {
  let body;
  if (loading) {
    body = (
      <tr>
        <td colSpan={COLUMNS.length} className="py-10 text-center">
          <Spinner size="sm" aria-label="加载中" />
        </td>
      </tr>
    );
  } else if (vms.length === 0) {
    body = (
      <tr>
        <td colSpan={COLUMNS.length} className="py-10 text-center text-sm text-default-500">
          无 VM
        </td>
      </tr>
    );
  } else {
    body = vms.map((vm) => <Row key={vm.id} vm={vm} {...rowProps} />);
  }
  return (
    <div className="overflow-x-auto">
      <table className="w-full table-fixed text-sm" aria-label="vm-ops-list">
        <thead>
          <tr className="border-b border-divider text-left text-xs text-default-500">
            {COLUMNS.map(([label, width]) => (
              <th key={label} className={`px-2 py-2 font-normal ${width}`}>
                {label}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>{body}</tbody>
      </table>
    </div>
  );
}
