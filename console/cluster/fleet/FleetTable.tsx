import { Checkbox } from "@heroui/react";
import { Eye, Rocket, Trash2 } from "lucide-react";
import { useCallback, useMemo } from "react";
import { WindowedTable, type WindowedColumn } from "../../frame/ui";
import { ConfirmPopover } from "../components/ConfirmPopover";
import type { VmRecord } from "../api/types";
import { formatAbsoluteTime } from "../format/time";
import { isEnrollable } from "../tables/vmFleet";
import { OwnerTypeChip, PhaseChip, VmStatusChip } from "./VmChips";

const COLUMNS = ["名称", "类型", "状态", "供给阶段", "区域", "公网 IP", "创建时间"];
// A row with small icon buttons: 32 px and its padding and border.
const ROW_HEIGHT = 49;

export interface FleetRowActions {
  open: (vm: VmRecord) => void;
  enrol: (vm: VmRecord) => Promise<unknown>;
  terminate: (vm: VmRecord) => Promise<unknown>;
}

interface FleetTableProps {
  vms: VmRecord[] | undefined;
  selected: ReadonlySet<string>;
  /** Select-all and clear-all. */
  onSelectionChange: (ids: Set<string>) => void;
  onToggle: (id: string, on: boolean) => void;
  actions: FleetRowActions;
}

const displayName = (vm: VmRecord) => vm.name || vm.id;

function RowActions({ vm, actions }: { vm: VmRecord; actions: FleetRowActions }) {
  return (
    <div className="flex items-center justify-end gap-1">
      <button
        type="button"
        aria-label="VM 详情"
        title="VM 详情"
        onClick={() => actions.open(vm)}
        className="rounded p-1.5 text-default-500 hover:bg-default-100 hover:text-foreground"
      >
        <Eye className="size-4" />
      </button>
      {vm.ownerType === "cluster-node" ? (
        <ConfirmPopover
          label="终止 VM"
          trigger={<Trash2 className="size-4" />}
          triggerColor="danger"
          title={`终止 VM ${displayName(vm)}?`}
          confirmLabel="确认终止"
          onConfirm={() => actions.terminate(vm)}
        >
          会先 drain 关联节点再调云商销毁实例,<strong>不可恢复</strong>。节点上在跑的任务将进重试队列。
        </ConfirmPopover>
      ) : isEnrollable(vm) ? (
        <ConfirmPopover
          label={`在 ${displayName(vm)} 上跑集群`}
          trigger={<Rocket className="size-4" />}
          triggerColor="primary"
          title={`在 ${displayName(vm)} 上跑集群?`}
          confirmLabel="确认部署"
          confirmColor="primary"
          onConfirm={() => actions.enrol(vm)}
        >
          后端会 SSH 进该 VM 安装 LightPanda + 集群 agent(耗时数分钟),装好后 agent 自注册、出现在「节点列表」。VM 原有负载不受影响。
        </ConfirmPopover>
      ) : (
        <span className="w-8 text-center text-default-400">—</span>
      )}
    </div>
  );
}

const vmKey = (vm: VmRecord) => vm.id;
const vmAttributes = (vm: VmRecord) => ({ "data-vm-id": vm.id });

/** The fleet, one row per machine; only machines that can become nodes can be ticked. */
export function FleetTable({ vms, selected, onSelectionChange, onToggle, actions }: FleetTableProps) {
  // Counted once per answer and selection, not per row.
  const enrollable = useMemo(() => (vms ?? []).filter(isEnrollable), [vms]);
  const allSelected = enrollable.length > 0 && enrollable.every((vm) => selected.has(vm.id));
  const someSelected = !allSelected && selected.size > 0;

  const columns = useMemo<WindowedColumn[]>(
    () => [
      {
        key: "select",
        className: "w-10 px-3",
        header: (
          <Checkbox
            size="sm"
            aria-label="全选可部署 VM"
            isSelected={allSelected}
            isIndeterminate={someSelected}
            isDisabled={enrollable.length === 0}
            onValueChange={(on) => onSelectionChange(on ? new Set(enrollable.map((vm) => vm.id)) : new Set())}
          />
        ),
      },
      ...COLUMNS.map((label) => ({ key: label, header: label, className: "whitespace-nowrap px-3" })),
      { key: "操作", header: "操作", className: "px-3 text-right" },
    ],
    [allSelected, someSelected, enrollable, onSelectionChange],
  );

  const renderCells = useCallback(
    (vm: VmRecord, isSelected: boolean) => (
      <>
        <td className="px-3 py-2">
          {/* The browser's own box: the toolkit's costs more than the rest of the row. */}
          <input
            type="checkbox"
            className="ml-1.5 size-4 cursor-pointer align-middle accent-[hsl(var(--heroui-primary))] disabled:cursor-not-allowed disabled:opacity-40"
            aria-label={`选择 ${displayName(vm)}`}
            disabled={!isEnrollable(vm)}
            checked={isSelected}
            onChange={(event) => onToggle(vm.id, event.target.checked)}
          />
        </td>
        <td className="max-w-56 truncate px-3 py-2 font-medium text-foreground" title={vm.name}>
          {vm.name || "—"}
        </td>
        <td className="px-3 py-2">
          <OwnerTypeChip ownerType={vm.ownerType} />
        </td>
        <td className="px-3 py-2">
          <VmStatusChip status={vm.status} />
        </td>
        <td className="px-3 py-2">
          <PhaseChip phase={vm.provisionPhase} />
        </td>
        <td className="whitespace-nowrap px-3 py-2 font-mono text-xs">{vm.region}</td>
        <td className="px-3 py-2 font-mono text-xs">{vm.publicIpAddress || "—"}</td>
        <td className="whitespace-nowrap px-3 py-2 text-xs text-default-500">{formatAbsoluteTime(vm.createdAt)}</td>
        <td className="px-3 py-2">
          <RowActions vm={vm} actions={actions} />
        </td>
      </>
    ),
    [actions, onToggle],
  );
  const rowState = useCallback((vm: VmRecord) => selected.has(vm.id), [selected]);

  return (
    <WindowedTable
      label="VM 机队"
      columns={columns}
      rows={vms}
      rowKey={vmKey}
      renderCells={renderCells}
      rowState={rowState}
      rowAttributes={vmAttributes}
      onOpen={actions.open}
      rowHeight={ROW_HEIGHT}
      tableClassName="min-w-[880px]"
    />
  );
}
