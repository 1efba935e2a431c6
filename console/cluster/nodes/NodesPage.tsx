import { Button, Input, Select, SelectItem } from "@heroui/react";
import { keepPreviousData } from "@tanstack/react-query";
import { Plus, RefreshCw, Server } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { clusterNodesPath, LoadErrorPanel, useBuyerApi } from "../../frame/api";
import { useRecordList } from "../../frame/recordLists/useRecordList";
import { EmptyState, FilterBar, PageHeader } from "../../frame/ui";
import { useViewQuery } from "../../frame/viewLinks/useViewQuery";
import { clusterKeys } from "../api/queryKeys";
import type { ClusterNode } from "../api/types";
import { AddNodeDialog } from "./AddNodeDialog";
import { DeleteNodeDialog } from "./DeleteNodeDialog";
import { NodeDetailDrawer } from "./NodeDetailDrawer";
import { countNodes, type NodeAction } from "./nodeRules";
import { NodeStats } from "./NodeStats";
import { NodeTable } from "./NodeTable";
import { useNodeActions } from "./useNodeActions";

const STATUS_CHOICES = [
  { key: "all", label: "全部状态" },
  { key: "online", label: "在线" },
  { key: "provisioning", label: "准入中" },
  { key: "offline", label: "离线" },
  { key: "draining", label: "排空中" },
  { key: "error", label: "异常" },
];

const NODE_LIST = { field: "nodes", idKey: "id" } as const;
// What the address keeps: the filters and the node whose drawer is open.
const QUERY = ["region", "status", "node"] as const;

export default function NodesPage() {
  const api = useBuyerApi();
  const [{ region, status, node: shownId }, setQuery] = useViewQuery(QUERY);
  const [deleting, setDeleting] = useState<ClusterNode | null>(null);
  const [adding, setAdding] = useState(false);
  const { run, pendingOf } = useNodeActions();

  // Unchanged nodes stay the same objects, so a refresh draws again only the rows that changed.
  const list = useRecordList<ClusterNode>(
    clusterKeys.nodes(region, status),
    (signal) => {
      const path = clusterNodesPath({ region, status });
      return { list: path, read: () => api.getBytes(path, { signal }), shape: NODE_LIST };
    },
    // A new filter keeps the last rows on screen until its own answer arrives.
    { refetchInterval: 8_000, placeholderData: keepPreviousData },
  );
  const nodes = list.data;
  // The drawer shows the node as the list last read it; an id the list lacks opens nothing.
  const shown = useMemo(() => (shownId ? (nodes?.find((node) => node.id === shownId) ?? null) : null), [nodes, shownId]);
  const openNode = useCallback((node: ClusterNode | null) => setQuery({ node: node?.id ?? null }), [setQuery]);
  const counts = useMemo(() => (nodes ? countNodes(nodes) : undefined), [nodes]);

  const onAction = useCallback(
    (node: ClusterNode, action: NodeAction) => {
      if (action === "delete") setDeleting(node);
      else void run(node.id, action);
    },
    [run],
  );
  const addButton = (
    <Button size="sm" color="primary" startContent={<Plus className="size-4" />} onPress={() => setAdding(true)}>
      添加节点
    </Button>
  );

  return (
    <div className="space-y-4">
      <PageHeader
        icon={<Server />}
        eyebrow="基础设施"
        title="集群节点"
        description="LightPanda Browser Cluster · 实时调度浏览器渲染节点"
      />
      <NodeStats counts={counts} />
      <FilterBar
        filters={
          <>
            <Input
              size="sm"
              className="w-56"
              aria-label="区域筛选"
              placeholder="区域筛选..."
              isClearable
              value={region}
              onValueChange={(value) => setQuery({ region: value })}
            />
            <Select
              size="sm"
              className="w-40"
              aria-label="状态筛选"
              selectedKeys={[status || "all"]}
              disallowEmptySelection
              onSelectionChange={(keys) => {
                const key = String([...keys][0] ?? "all");
                setQuery({ status: key === "all" ? null : key });
              }}
            >
              {STATUS_CHOICES.map((c) => (
                <SelectItem key={c.key}>{c.label}</SelectItem>
              ))}
            </Select>
          </>
        }
        actions={
          <>
            <Button size="sm" variant="flat" startContent={<RefreshCw className="size-4" />} isLoading={list.isFetching} onPress={() => void list.refetch()}>
              刷新
            </Button>
            {addButton}
          </>
        }
      />
      <div className="rounded-xl border border-divider bg-content1">
        {list.isError && !nodes ? (
          <LoadErrorPanel error={list.error} title="集群节点加载失败" onRetry={() => void list.refetch()} />
        ) : nodes && nodes.length === 0 ? (
          <EmptyState
            Icon={Server}
            title="暂无集群节点"
            description="集群节点经 agent 自举注册。点击「添加节点」查看两种添加方式。"
            action={addButton}
          />
        ) : (
          <NodeTable nodes={nodes} onOpen={openNode} onAction={onAction} pendingOf={pendingOf} />
        )}
      </div>
      <NodeDetailDrawer node={shown} onClose={() => openNode(null)} />
      <DeleteNodeDialog
        node={deleting}
        onCancel={() => setDeleting(null)}
        onConfirm={(node) => {
          setDeleting(null);
          void run(node.id, "delete");
        }}
      />
      <AddNodeDialog isOpen={adding} onClose={() => setAdding(false)} />
    </div>
  );
}
