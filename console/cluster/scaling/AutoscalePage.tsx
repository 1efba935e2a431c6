import { Gauge } from "lucide-react";
import { LoadErrorPanel } from "../../frame/api";
import { PageHeader } from "../../frame/ui";
import { CostEstimatePanel } from "./CostEstimatePanel";
import { PolicyPanel } from "./PolicyPanel";
import { useAutoscaleConfig } from "./useAutoscaleConfig";

export default function AutoscalePage() {
  const config = useAutoscaleConfig();
  return (
    <div className="space-y-4">
      <PageHeader
        icon={<Gauge />}
        eyebrow="弹性"
        title="自动伸缩"
        description="吞吐目标驱动扩缩 · autoscaler 按「投影排空时间 = 剩余工作量 ÷ 总槽位」决策"
      />
      {config.isError && !config.data ? (
        <LoadErrorPanel error={config.error} title="伸缩配置加载失败" onRetry={() => void config.refetch()} />
      ) : (
        <>
          <PolicyPanel config={config.data} version={config.dataUpdatedAt} loading={config.isPending} />
          <CostEstimatePanel config={config.data} />
        </>
      )}
    </div>
  );
}
