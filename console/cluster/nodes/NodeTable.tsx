import { Button, Tooltip } from "@heroui/react";
import type { KeyboardEvent } from "react";
import type { ClusterNode } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { SkeletonRows } from "../components/SkeletonRows";
import { formatAbsoluteTime } from "../format/time";
import { admissionReasonOf, nodeActions, type NodeAction } from "./nodeRules";

const COLUMNS = ["节点名称", "区域", "引擎", "agent 版本", "状态 / 准入", "活跃任务", "最后心跳"];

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
  isPending: (nodeId: string, action: NodeAction) => boolean;
}

export function NodeTable({ nodes, onOpen, onAction, isPending }: NodeTableProps) {
  const openOnEnter = (event: KeyboardEvent, node: ClusterNode) => {
    if (event.key === "Enter" && event.target === event.currentTarget) onOpen(node);
  };
  return (
    <div className="overflow-x-auto">
      <table className="w-full min-w-[900px] text-sm" aria-label="集群节点">
        <thead>
          <tr className="border-b border-divider text-left text-xs text-default-500">
            {COLUMNS.map((c) => (
              <th key={c} className="whitespace-nowrap px-3 py-2 font-normal">
                {c}
              </th>
            ))}
            <th className="px-3 py-2 text-right font-normal">操作</th>
          </tr>
        </thead>
        <tbody>
          {nodes === undefined ? (
            <SkeletonRows columns={COLUMNS.length + 1} />
          ) : (
            nodes.map((node) => {
              const reason = admissionReasonOf(node);
              return (
                <tr
                  key={node.id}
                  tabIndex={0}
                  data-node-id={node.id}
                  data-status={node.status}
                  onKeyDown={(e) => openOnEnter(e, node)}
                  className="border-b border-divider last:border-b-0 hover:bg-default-50"
                >
                  <td className="whitespace-nowrap px-3 py-2">
                    <Tooltip content="查看节点详情" delay={400}>
                      <button
                        type="button"
                        onClick={() => onOpen(node)}
                        className="font-medium text-primary underline-offset-2 hover:underline"
                      >
                        {node.nodeName}
                      </button>
                    </Tooltip>
                  </td>
                  <td className="whitespace-nowrap px-3 py-2 font-mono text-xs">{node.region}</td>
                  <td className="px-3 py-2">{node.engine}</td>
                  <td className="px-3 py-2 font-mono text-xs">{node.agentVersion || "—"}</td>
                  <td className="px-3 py-2">
                    <NodeStatusChip status={node.status} />
                    {reason ? <div className="mt-0.5 max-w-64 text-xs text-warning">{reason}</div> : null}
                  </td>
                  <td className="px-3 py-2 tabular-nums">{node.activeTasks ?? 0}</td>
                  <td className="whitespace-nowrap px-3 py-2 text-xs text-default-500">{formatAbsoluteTime(node.lastHeartbeatAt)}</td>
                  <td className="px-3 py-2">
                    <div className="flex justify-end gap-1">
                      {nodeActions(node.status).map((action) => (
                        <Button
                          key={action}
                          size="sm"
                          variant="flat"
                          color={ACTION_BUTTONS[action].color}
                          isLoading={isPending(node.id, action)}
                          onPress={() => onAction(node, action)}
                        >
                          {ACTION_BUTTONS[action].label}
                        </Button>
                      ))}
                    </div>
                  </td>
                </tr>
              );
            })
          )}
        </tbody>
      </table>
    </div>
  );
}
