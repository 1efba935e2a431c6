import { Button } from "@heroui/react";
import { Check, Star } from "lucide-react";
import { useState } from "react";
import { SectionCard } from "../../frame/ui";
import type { AutoscaleConfig } from "../api/types";
import { FormPlaceholder } from "./FormPlaceholder";
import type { ConfigFormProps } from "./PolicyPanel";
import { KNOWN_REGIONS, sameRegions, toggleRegion } from "./regions";
import { useSaveAutoscale } from "./useAutoscaleConfig";

const DESCRIPTION = "autoscaler 扩容时优先在选中区域开节点;全不选 = 不限区域";

export function PreferredRegionsPanel({ config, version, loading }: ConfigFormProps) {
  // Keyed by the configuration, so a newly read one starts the choice again.
  return loading ? (
    <SectionCard Icon={Star} title="优先区域" description={DESCRIPTION}>
      <FormPlaceholder rows={2} />
    </SectionCard>
  ) : (
    <PreferredRegionsForm key={version} config={config} />
  );
}

function PreferredRegionsForm({ config }: { config: AutoscaleConfig | undefined }) {
  const [stored, setStored] = useState<string[]>(() => config?.preferredRegions ?? []);
  const [chosen, setChosen] = useState<string[]>(stored);
  const save = useSaveAutoscale("优先区域已保存", (patch) => setStored(patch.preferredRegions ?? []));
  const changed = !sameRegions(chosen, stored);
  return (
    <SectionCard
      Icon={Star}
      title="优先区域"
      description={DESCRIPTION}
      actions={
        <Button
          size="sm"
          color="primary"
          isDisabled={!changed}
          isLoading={save.isPending}
          onPress={() => save.mutate({ preferredRegions: chosen })}
        >
          保存
        </Button>
      }
    >
      <div className="grid grid-cols-1 gap-2 sm:grid-cols-2 xl:grid-cols-3" role="group" aria-label="优先区域">
        {KNOWN_REGIONS.map(({ code, name }) => {
          const rank = chosen.indexOf(code);
          const on = rank >= 0;
          return (
            <button
              key={code}
              type="button"
              aria-pressed={on}
              data-region={code}
              onClick={() => setChosen((list) => toggleRegion(list, code))}
              className={`flex items-center justify-between gap-2 rounded-lg border px-3 py-2 text-left text-sm transition-colors ${
                on ? "border-primary bg-primary/10 text-primary" : "border-divider text-default-600 hover:bg-default-100"
              }`}
            >
              <span className="min-w-0">
                <span className="block font-medium">{name}</span>
                <span className="block font-mono text-[11px] text-default-500">{code}</span>
              </span>
              {on ? (
                <span className="flex items-center gap-1 text-xs" title="扩容顺序">
                  <Check className="h-4 w-4" />
                  {rank + 1}
                </span>
              ) : null}
            </button>
          );
        })}
      </div>
    </SectionCard>
  );
}
