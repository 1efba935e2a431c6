import { Globe2, MapPin } from "lucide-react";
import { LoadErrorPanel } from "../../frame/api";
import { EmptyState, SectionCard, StatTile } from "../../frame/ui";
import type { ClusterNode } from "../api/types";
import { PanelPlaceholder } from "../dashboard/PanelPlaceholder";
import { capacityByRegion, regionName } from "./regions";

export interface RegionCapacityPanelProps {
  nodes: ClusterNode[] | undefined;
  error: unknown;
  onRetry: () => void;
}

export function RegionCapacityPanel({ nodes, error, onRetry }: RegionCapacityPanelProps) {
  return (
    <SectionCard Icon={Globe2} title="区域容量分布" description="实时聚合所有 cluster_nodes.region">
      {nodes === undefined ? (
        error ? (
          <LoadErrorPanel error={error} title="节点列表加载失败" onRetry={onRetry} size="compact" />
        ) : (
          <div className="grid grid-cols-1 gap-3 md:grid-cols-3">
            {Array.from({ length: 3 }, (_, i) => (
              <PanelPlaceholder key={i} rows={1} />
            ))}
          </div>
        )
      ) : nodes.length === 0 ? (
        <EmptyState Icon={MapPin} title="暂无节点" description="先去「节点列表」注册第一个节点" size="compact" />
      ) : (
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2 xl:grid-cols-3" data-testid="region-cards">
          {capacityByRegion(nodes).map(({ region, online, offline, activeTasks }) => (
            <div key={region} data-region={region}>
              <StatTile
                Icon={MapPin}
                label={regionName(region)}
                value={`${online} / ${online + offline}`}
                hint={`${activeTasks} 个活跃任务`}
                tone={online > 0 ? "success" : "default"}
                valueTone={online > 0 ? "success" : "danger"}
              />
            </div>
          ))}
        </div>
      )}
    </SectionCard>
  );
}
