import { Button } from "@heroui/react";
import { Wallet } from "lucide-react";
import { useState } from "react";
import { SectionCard } from "../../frame/ui";
import type { AutoscaleConfig } from "../api/types";
import { budgetValues, checkBudget, type BudgetValues } from "./budgetRules";
import { FormNumberField } from "./FormNumberField";
import { FormPlaceholder } from "./FormPlaceholder";
import type { ConfigFormProps } from "./PolicyPanel";
import { SwitchRow } from "./SwitchRow";
import { useSaveAutoscale } from "./useAutoscaleConfig";

const DESCRIPTION = "超过 daily cap 后端 autoscaler 停扩;超过 monthly 触发硬告警 + (开关)暂停整个集群";

export function BudgetLimitsPanel({ config, version, loading }: ConfigFormProps) {
  return (
    <SectionCard Icon={Wallet} title="双轨预算" description={DESCRIPTION}>
      {loading ? <FormPlaceholder /> : <BudgetLimitsForm key={version} config={config} />}
    </SectionCard>
  );
}

function BudgetLimitsForm({ config }: { config: AutoscaleConfig | undefined }) {
  const [values, setValues] = useState<BudgetValues>(() => budgetValues(config));
  const save = useSaveAutoscale("已保存");
  const { errors, patch } = checkBudget(values);
  const field = (name: "dailyBudgetUsd" | "monthlyBudgetUsd" | "warnAtPct") => ({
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
      <div className="grid grid-cols-1 gap-x-4 gap-y-6 md:grid-cols-3">
        <FormNumberField label="每日预算 (USD)" prefix="$" {...field("dailyBudgetUsd")} />
        <FormNumberField label="每月预算 (USD)" prefix="$" {...field("monthlyBudgetUsd")} />
        <FormNumberField label="预警阈值 (% of 每日)" unit="%" {...field("warnAtPct")} />
      </div>
      <SwitchRow
        label="超额自动暂停整集群"
        isSelected={values.pauseOnOverage}
        onChange={(pauseOnOverage) => setValues((v) => ({ ...v, pauseOnOverage }))}
      />
      <div className="flex justify-end">
        <Button type="submit" color="primary" isDisabled={patch === null} isLoading={save.isPending}>
          保存预算
        </Button>
      </div>
    </form>
  );
}
