import type { ReactNode } from "react";

export interface FilterBarProps {
  filters?: ReactNode;
  actions?: ReactNode;
}

export function FilterBar({ filters, actions }: FilterBarProps) {
  return (
    <div className="mb-4 flex flex-wrap items-center gap-3">
      <div className="flex min-w-0 flex-1 flex-wrap items-center gap-3">{filters}</div>
      {actions ? <div className="flex shrink-0 items-center gap-2">{actions}</div> : null}
    </div>
  );
}
