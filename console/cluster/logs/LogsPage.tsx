import { Button, Skeleton, Switch } from "@heroui/react";
import { FileSearch, Pause, Play, ScrollText, Server } from "lucide-react";
import { useCallback, useDeferredValue, useMemo, useReducer, useState } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { EmptyState, PageHeader, SectionCard } from "../../frame/ui";
import { useViewQuery } from "../../frame/viewLinks/useViewQuery";
import type { ClusterNode } from "../api/types";
import { useAllNodes } from "../nodes/useAllNodes";
import { exportLogLines } from "./exportLogLines";
import { followReducer, INITIAL_FOLLOW } from "./followState";
import { LogFilterPanel } from "./LogFilterPanel";
import { LogLines } from "./LogLines";
import { filterLogLines, type LogFilters } from "./logRules";
import { useNodeLogTail } from "./useNodeLogTail";

const NO_NODES: ClusterNode[] = [];
// What the address keeps: the node being followed and the filters.
const QUERY = ["node", "level", "component", "keyword"] as const;

export default function LogsPage() {
  const nodes = useAllNodes().data ?? NO_NODES;

  const [query, setQuery] = useViewQuery(QUERY);
  const nodeId = query.node || null;
  const filters = useMemo<LogFilters>(
    () => ({ level: query.level.toLowerCase(), component: query.component, keyword: query.keyword }),
    [query],
  );
  const setFilters = useCallback((next: LogFilters) => setQuery(next), [setQuery]);
  // Messages wrap unless the operator wants one line each.
  const [wrap, setWrap] = useState(true);
  const [follow, dispatchFollow] = useReducer(followReducer, INITIAL_FOLLOW);
  const log = useNodeLogTail(nodeId);

  // Typing stays immediate; the 5,000-line filter runs on the deferred value in between.
  const deferredFilters = useDeferredValue(filters);
  const shown = useMemo(() => filterLogLines(log.tail.lines, deferredFilters), [log.tail.lines, deferredFilters]);

  const chooseNode = useCallback(
    (id: string | null) => {
      setQuery({ node: id });
      dispatchFollow({ type: "reset" });
    },
    [setQuery],
  );

  return (
    <div className="space-y-4">
      <PageHeader
        icon={<ScrollText />}
        eyebrow="任务"
        title="日志控制台"
        description="节点 agent 日志实时 tail · 节点 wsEndpoint /logs 优先,DB fallback"
      />
      <LogFilterPanel
        nodes={nodes}
        nodeId={nodeId}
        onNodeChange={chooseNode}
        filters={filters}
        onFiltersChange={setFilters}
        onRefresh={log.refetch}
        onExport={() => exportLogLines(nodeId, shown)}
      />
      <SectionCard
        title={`日志输出 ${nodeId ? `· ${nodeId}` : ""}`}
        description={nodeId ? `${shown.length} / ${log.tail.lines.length} 条(筛选后)` : "先选择节点开始 tail"}
        actions={
          nodeId ? (
            <>
              <Switch size="sm" isSelected={wrap} onValueChange={setWrap}>
                自动换行
              </Switch>
              <Button
                size="sm"
                variant="flat"
                startContent={follow.following ? <Pause className="size-3.5" /> : <Play className="size-3.5" />}
                onPress={() =>
                  dispatchFollow(
                    follow.following ? { type: "pause" } : { type: "resume", newestSeq: log.tail.lines.at(-1)?.seq ?? -1 },
                  )
                }
              >
                {follow.following ? "暂停跟随" : "跟随最新"}
              </Button>
            </>
          ) : null
        }
      >
        {!nodeId ? (
          nodes.length === 0 ? (
            <EmptyState Icon={Server} title="暂无节点" description="先去「节点列表」注册节点" />
          ) : (
            <EmptyState Icon={Server} title="请选择节点" description="顶部「节点」下拉选择,定位单节点日志" />
          )
        ) : log.failedEmpty ? (
          <LoadErrorPanel error={log.error} title="节点日志加载失败" onRetry={log.refetch} />
        ) : log.loading ? (
          <div aria-busy="true" className="space-y-2">
            {Array.from({ length: 3 }, (_, i) => (
              <Skeleton key={i} className="h-6 w-full rounded-md" />
            ))}
          </div>
        ) : shown.length === 0 ? (
          <EmptyState Icon={FileSearch} title="无日志匹配" description="尝试清空筛选条件,或确认节点 ID 是否正确" />
        ) : (
          <LogLines
            key={nodeId}
            lines={shown}
            keyword={deferredFilters.keyword}
            wrap={wrap}
            follow={follow}
            dispatch={dispatchFollow}
          />
        )}
      </SectionCard>
    </div>
  );
}
