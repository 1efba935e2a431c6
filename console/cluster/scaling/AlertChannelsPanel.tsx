import { Button, Chip, Input } from "@heroui/react";
import { BellRing } from "lucide-react";
import { useState } from "react";
import { SectionCard } from "../../frame/ui";
import type { AutoscaleConfig } from "../api/types";
import { channelValues, checkChannels, type ChannelValues } from "./budgetRules";
import { FormPlaceholder } from "./FormPlaceholder";
import type { ConfigFormProps } from "./PolicyPanel";
import { SwitchRow } from "./SwitchRow";
import { useSaveAutoscale } from "./useAutoscaleConfig";

export function AlertChannelsPanel({ config, version, loading }: ConfigFormProps) {
  return (
    <SectionCard Icon={BellRing} title="多通道告警" description="预算超阈 / 节点心跳超时 / 任务失败爆发 触发">
      {loading ? <FormPlaceholder /> : <AlertChannelsForm key={version} config={config} />}
    </SectionCard>
  );
}

function AlertChannelsForm({ config }: { config: AutoscaleConfig | undefined }) {
  const [values, setValues] = useState<ChannelValues>(() => channelValues(config));
  const save = useSaveAutoscale("已保存");
  const { errors, patch } = checkChannels(values);
  const set = <K extends keyof ChannelValues>(key: K) => (value: ChannelValues[K]) => setValues((v) => ({ ...v, [key]: value }));
  return (
    <form
      className="space-y-5"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        if (patch && !save.isPending) save.mutate(patch);
      }}
    >
      <div className="space-y-3">
        <SwitchRow label="邮箱" isSelected={values.alertEmailEnabled} onChange={set("alertEmailEnabled")} />
        {values.alertEmailEnabled ? (
          <Input
            label="收件人(多个用英文逗号分隔)"
            labelPlacement="outside"
            variant="bordered"
            type="text"
            autoComplete="off"
            placeholder="ops@example.com, oncall@example.com"
            value={values.alertEmailTo}
            onValueChange={set("alertEmailTo")}
            isInvalid={errors.alertEmailTo !== undefined}
            errorMessage={errors.alertEmailTo}
            validationBehavior="aria"
          />
        ) : null}
      </div>
      <div className="space-y-3 border-t border-divider pt-4">
        <SwitchRow label="Webhook" isSelected={values.alertWebhookEnabled} onChange={set("alertWebhookEnabled")} />
        {values.alertWebhookEnabled ? (
          <Input
            label="Webhook URL"
            labelPlacement="outside"
            variant="bordered"
            type="url"
            autoComplete="off"
            placeholder="https://hooks.example.com/tarvel"
            value={values.alertWebhookUrl}
            onValueChange={set("alertWebhookUrl")}
            isReadOnly={values.webhookMasked}
            description={values.webhookMasked ? "完整地址含密钥,仅对有管理权限的成员显示" : undefined}
            isInvalid={errors.alertWebhookUrl !== undefined}
            errorMessage={errors.alertWebhookUrl}
            validationBehavior="aria"
          />
        ) : null}
      </div>
      <div className="flex flex-wrap items-center justify-between gap-2 border-t border-divider pt-4">
        <p className="text-sm font-medium text-foreground">飞书 / 钉钉 / 企微</p>
        <Chip size="sm" variant="flat">
          复用 ADR-023 integrations 出站
        </Chip>
      </div>
      <div className="flex justify-end">
        <Button type="submit" color="primary" isDisabled={patch === null} isLoading={save.isPending}>
          保存通道
        </Button>
      </div>
    </form>
  );
}
