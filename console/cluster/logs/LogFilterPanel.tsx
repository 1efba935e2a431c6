import { Button, Chip, Input, Select, SelectItem } from "@heroui/react";
import { memo, type Key } from "react";
import { Download, RefreshCw } from "lucide-react";
import { SectionCard } from "../../frame/ui";
import { CopyLinkButton } from "../../frame/viewLinks/CopyLinkButton";
import type { ClusterNode } from "../api/types";
import { nodeStatusStyle } from "../tables/nodeStatus";
import { LOG_COMPONENTS, LOG_LEVELS, type LogFilters } from "./logRules";
import { useNodeLogFetching } from "./useNodeLogTail";

const ALL = "all";

interface LogFilterFieldsProps {
  nodes: readonly ClusterNode[];
  nodeId: string | null;
  onNodeChange: (nodeId: string | null) => void;
  filters: LogFilters;
  onFiltersChange: (filters: LogFilters) => void;
}

interface LogFilterPanelProps extends LogFilterFieldsProps {
  onRefresh: () => void;
  onExport: () => void;
}

// The picker marks only the states that matter for reading a log: online, draining, the rest.
const pickerTone = (status: string) => (status === "online" ? "success" : status === "draining" ? "warning" : "default");

function firstKey(keys: "all" | Set<Key>): string {
  if (keys === "all") return ALL;
  const [key] = keys;
  return key === undefined ? ALL : String(key);
}

// The four fields stay out of the 3-second re-reads: only the busy refresh button changes then.
const LogFilterFields = memo(function LogFilterFields(props: LogFilterFieldsProps) {
  const { nodes, nodeId, filters, onFiltersChange } = props;
  const choice = (value: string) => (value ? [value] : [ALL]);
  const fromChoice = (keys: "all" | Set<Key>) => {
    const key = firstKey(keys);
    return key === ALL ? "" : key;
  };

  return (
    <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-4">
      <Select
        label="节点"
        labelPlacement="outside"
        placeholder="选择节点"
        size="sm"
        isDisabled={nodes.length === 0}
        items={nodes}
        selectedKeys={nodeId ? [nodeId] : []}
        onSelectionChange={(keys) => {
          const key = firstKey(keys);
          props.onNodeChange(key === ALL ? null : key);
        }}
      >
        {(node) => {
          const status = nodeStatusStyle(node.status);
          return (
            <SelectItem key={node.id} textValue={node.nodeName}>
              <div className="flex items-center justify-between gap-2">
                <span className="min-w-0 truncate">
                  {node.nodeName} <span className="text-[11px] text-default-400">{node.region}</span>
                </span>
                <Chip size="sm" variant="dot" color={pickerTone(node.status)}>
                  {status.label}
                </Chip>
              </div>
            </SelectItem>
          );
        }}
      </Select>
      <Select
        label="级别"
        labelPlacement="outside"
        size="sm"
        disallowEmptySelection
        selectedKeys={choice(filters.level)}
        onSelectionChange={(keys) => onFiltersChange({ ...filters, level: fromChoice(keys) })}
      >
        {[ALL, ...LOG_LEVELS].map((level) => (
          <SelectItem key={level}>{level === ALL ? "全部" : level}</SelectItem>
        ))}
      </Select>
      <Select
        label="组件"
        labelPlacement="outside"
        size="sm"
        disallowEmptySelection
        selectedKeys={choice(filters.component)}
        onSelectionChange={(keys) => onFiltersChange({ ...filters, component: fromChoice(keys) })}
      >
        {[ALL, ...LOG_COMPONENTS].map((component) => (
          <SelectItem key={component}>{component === ALL ? "全部" : component}</SelectItem>
        ))}
      </Select>
      <Input
        label="关键词"
        labelPlacement="outside"
        placeholder=" "
        size="sm"
        isClearable
        value={filters.keyword}
        onValueChange={(keyword) => onFiltersChange({ ...filters, keyword })}
      />
    </div>
  );
});

export function LogFilterPanel(props: LogFilterPanelProps) {
  const { nodeId } = props;
  const refreshing = useNodeLogFetching(nodeId);
  return (
    <SectionCard title="日志过滤">
      <LogFilterFields
        nodes={props.nodes}
        nodeId={nodeId}
        onNodeChange={props.onNodeChange}
        filters={props.filters}
        onFiltersChange={props.onFiltersChange}
      />
      <div className="mt-3 flex justify-end gap-2">
        <CopyLinkButton />
        <Button
          size="sm"
          variant="flat"
          startContent={refreshing ? null : <RefreshCw className="size-4" />}
          isLoading={refreshing}
          isDisabled={!nodeId}
          onPress={props.onRefresh}
        >
          刷新
        </Button>
        <Button size="sm" variant="flat" color="primary" startContent={<Download className="size-4" />} onPress={props.onExport}>
          导出
        </Button>
      </div>
    </SectionCard>
  );
}
