import { Button } from "@heroui/react";
import { SlidersHorizontal } from "lucide-react";
import { useState } from "react";
import { SectionCard } from "../../frame/ui";
import type { AutoscaleConfig } from "../api/types";
import { FormNumberField } from "./FormNumberField";
import { FormPlaceholder } from "./FormPlaceholder";
import { checkPolicy, policyValues, type PolicyNumberField, type PolicyValues } from "./policyRules";
import { SwitchRow } from "./SwitchRow";
import { useSaveAutoscale } from "./useAutoscaleConfig";

const DESCRIPTION = "目标排空时间是核心信号 —— 投影排空超此值即扩容;节点数在 min/max 间夹逼";

export interface ConfigFormProps {
  config: AutoscaleConfig | undefined;
  /** Changes whenever a configuration arrives; the form then starts again from it. */
  version: number;
  loading: boolean;
}

export function PolicyPanel({ config, version, loading }: ConfigFormProps) {
  return (
    <SectionCard Icon={SlidersHorizontal} title="伸缩策略" description={DESCRIPTION}>
      {loading ? (
        <FormPlaceholder rows={4} />
      ) : (
        <PolicyForm key={version} config={config} />
      )}
    </SectionCard>
  );
}

function PolicyForm({ config }: { config: AutoscaleConfig | undefined }) {
  const [values, setValues] = useState<PolicyValues>(() => policyValues(config));
  const save = useSaveAutoscale("伸缩策略已保存");
  const { errors, patch } = checkPolicy(values);
  const field = (name: PolicyNumberField) => ({
    value: values[name],
    onChange: (text: string) => setValues((v) => ({ ...v, [name]: text })),
    error: errors[name],
  });

  return (
    <form
      className="space-y-5"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (patch && !save.isPending) save.mutate(patch);
      }}
    >
      <SwitchRow
        label="启用自动伸缩"
        description="关闭后 autoscaler 不再自动增减节点"
        isSelected={values.enabled}
        onChange={(enabled) => setValues((v) => ({ ...v, enabled }))}
      />
      <div className="grid grid-cols-1 gap-x-4 gap-y-6 md:grid-cols-2">
        <FormNumberField label="目标排空时间" unit="分钟" description="议题 6 吞吐目标:队列应在此时间内排空" {...field("targetDrainMinutes")} />
        <FormNumberField label="扩容队列深度阈值" description="兜底:待处理任务超此数也触发扩容" {...field("scaleUpQueueDepth")} />
        <FormNumberField label="最小节点数" {...field("minNodes")} />
        <FormNumberField label="最大节点数" {...field("maxNodes")} />
        <FormNumberField label="缩容空闲时间" unit="分钟" description="节点空闲超此时间即缩容" {...field("scaleDownIdleMinutes")} />
      </div>
      <div className="flex justify-end">
        <Button type="submit" color="primary" isDisabled={patch === null} isLoading={save.isPending}>
          保存策略
        </Button>
      </div>
    </form>
  );
}
