import { Button, Tooltip } from "@heroui/react";
import { memo, useCallback } from "react";
import { WindowedTable, type WindowedColumn } from "../../frame/ui";
import type { ClusterNode } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { formatAbsoluteTime } from "../format/time";
import { admissionReasonOf, nodeActions, type NodeAction } from "./nodeRules";

const COLUMNS: WindowedColumn[] = [
  ...["节点名称", "区域", "引擎", "agent 版本", "状态 / 准入", "活跃任务", "最后心跳"].map((label) => ({
    key: label,
    header: label,
    className: "whitespace-nowrap px-3",
  })),
  { key: "操作", header: "操作", className: "px-3 text-right" },
];

// A row with a small button: 32 px and its padding and border.
const ROW_HEIGHT = 49;

const ACTION_BUTTONS: Record<NodeAction, { label: string; color: "warning" | "success" | "danger" }> = {
  drain: { label: "Drain", color: "warning" },
  online: { label: "上线", color: "success" },
  delete: { label: "删除", color: "danger" },
};

interface NodeTableProps {
  nodes: ClusterNode[] | undefined;
  onOpen: (node: ClusterNode) => void;
  /** Drain and online run at once; delete asks first. */
  onAction: (node: ClusterNode, action: NodeAction) => void;
  /** The actions in flight for a node, space-separated (a text, so that rows compare it cheaply). */
  pendingOf: (nodeId: string) => string;
}

const nodeKey = (node: ClusterNode) => node.id;
const nodeAttributes = (node: ClusterNode) => ({ "data-node-id": node.id, "data-status": node.status });

// A refresh moves most nodes' heartbeat and tasks, and with them every row in view: the cells
// with toolkit parts (tooltip, chip, buttons) draw again only when what they show changes. The
// buttons act on the node's id; the record they pass on may be older than the row's.
const NodeNameCell = memo(
  function NodeNameCell({ node, onOpen }: { node: ClusterNode; onOpen: (node: ClusterNode) => void }) {
    return (
      <Tooltip content="查看节点详情" delay={400}>
        <button type="button" onClick={() => onOpen(node)} className="font-medium text-primary underline-offset-2 hover:underline">
          {node.nodeName}
        </button>
      </Tooltip>
    );
  },
  (before, after) => before.node.id === after.node.id && before.node.nodeName === after.node.nodeName && before.onOpen === after.onOpen,
);

const NodeStatusCell = memo(function NodeStatusCell({ status, reason }: { status: string; reason: string | undefined }) {
  return (
    <>
      <NodeStatusChip status={status} />
      {reason ? <div className="mt-0.5 max-w-64 text-xs text-warning">{reason}</div> : null}
    </>
  );
});

interface NodeActionsProps {
  node: ClusterNode;
  pending: string;
  onAction: (node: ClusterNode, action: NodeAction) => void;
}

const NodeActionButtons = memo(
  function NodeActionButtons({ node, pending, onAction }: NodeActionsProps) {
    return (
      <div className="flex justify-end gap-1">
        {nodeActions(node.status).map((action) => (
          <Button
            key={action}
            size="sm"
            variant="flat"
            color={ACTION_BUTTONS[action].color}
            isLoading={pending.split(" ").includes(action)}
            onPress={() => onAction(node, action)}
          >
            {ACTION_BUTTONS[action].label}
          </Button>
        ))}
      </div>
    );
  },
  (before, after) =>
    before.node.id === after.node.id &&
    before.node.nodeName === after.node.nodeName &&
    before.node.status === after.node.status &&
    before.pending === after.pending &&
    before.onAction === after.onAction,
);

export function NodeTable({ nodes, onOpen, onAction, pendingOf }: NodeTableProps) {
  const renderCells = useCallback(
    (node: ClusterNode, pending: string) => (
      <>
        <td className="whitespace-nowrap px-3 py-2">
          <NodeNameCell node={node} onOpen={onOpen} />
        </td>
        <td className="whitespace-nowrap px-3 py-2 font-mono text-xs">{node.region}</td>
        <td className="px-3 py-2">{node.engine}</td>
        <td className="px-3 py-2 font-mono text-xs">{node.agentVersion || "—"}</td>
        <td className="px-3 py-2">
          <NodeStatusCell status={node.status} reason={admissionReasonOf(node)} />
        </td>
        <td className="px-3 py-2 tabular-nums">{node.activeTasks ?? 0}</td>
        <td className="whitespace-nowrap px-3 py-2 text-xs text-default-500">{formatAbsoluteTime(node.lastHeartbeatAt)}</td>
        <td className="px-3 py-2">
          <NodeActionButtons node={node} pending={pending} onAction={onAction} />
        </td>
      </>
    ),
    [onOpen, onAction],
  );
  const rowState = useCallback((node: ClusterNode) => pendingOf(node.id), [pendingOf]);

  return (
    <WindowedTable
      label="集群节点"
      columns={COLUMNS}
      rows={nodes}
      rowKey={nodeKey}
      renderCells={renderCells}
      rowState={rowState}
      rowAttributes={nodeAttributes}
      onOpen={onOpen}
      rowHeight={ROW_HEIGHT}
      tableClassName="min-w-[900px]"
    />
  );
}
