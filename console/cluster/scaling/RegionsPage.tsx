import { Earth } from "lucide-react";
import { PageHeader } from "../../frame/ui";
import { useAllNodes } from "../nodes/useAllNodes";
import { PreferredRegionsPanel } from "./PreferredRegionsPanel";
import { RegionCapacityPanel } from "./RegionCapacityPanel";
import { RoutingTablePanel } from "./RoutingTablePanel";
import { useAutoscaleConfig } from "./useAutoscaleConfig";

export default function RegionsPage() {
  const nodes = useAllNodes();
  const config = useAutoscaleConfig();
  return (
    <div className="space-y-4">
      <PageHeader
        icon={<Earth />}
        eyebrow="弹性"
        title="区域偏好"
        description="多区域容量分布与健康度 · JP→ap-northeast / US→us-east 路由策略(ADR-012)"
      />
      <RegionCapacityPanel nodes={nodes.data} error={nodes.error} onRetry={() => void nodes.refetch()} />
      <PreferredRegionsPanel config={config.data} version={config.dataUpdatedAt} loading={config.isPending} />
      <RoutingTablePanel />
    </div>
  );
}
