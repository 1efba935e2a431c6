import { Switch } from "@heroui/react";
import type { ReactNode } from "react";

/** A labelled on/off setting with an optional line of explanation beneath. */
export function SwitchRow({ label, description, isSelected, onChange }: { label: ReactNode; description?: ReactNode; isSelected: boolean; onChange: (on: boolean) => void }) {
  return (
    <div className="flex items-start justify-between gap-4">
      <div className="min-w-0">
        <p className="text-sm font-medium text-foreground">{label}</p>
        {description ? <p className="text-xs text-default-500">{description}</p> : null}
      </div>
      <Switch size="sm" isSelected={isSelected} onValueChange={onChange} aria-label={typeof label === "string" ? label : undefined} />
    </div>
  );
}
