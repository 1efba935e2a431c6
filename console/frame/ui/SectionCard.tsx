import type { ComponentType, ReactNode } from "react";

export interface SectionCardProps {
  Icon?: ComponentType<{ className?: string }>;
  title?: ReactNode;
  description?: ReactNode;
  actions?: ReactNode;
  noPadding?: boolean;
  className?: string;
  children?: ReactNode;
}

export function SectionCard({ Icon, title, description, actions, noPadding, className, children }: SectionCardProps) {
  const hasHeader = Boolean(title) || Boolean(actions);
  return (
    <section className={`rounded-xl border border-divider bg-content1 ${className ?? ""}`}>
      {hasHeader ? (
        <div className="flex flex-wrap items-center justify-between gap-2 border-b border-divider px-4 py-3">
          <div className="flex min-w-0 items-center gap-2">
            {Icon ? (
              <div className="flex h-7 w-7 shrink-0 items-center justify-center rounded-md bg-primary/10 text-primary">
                <Icon className="h-4 w-4" />
              </div>
            ) : null}
            <div className="min-w-0">
              {title ? <h2 className="text-sm font-medium text-foreground">{title}</h2> : null}
              {description ? <p className="text-xs text-default-500">{description}</p> : null}
            </div>
          </div>
          {actions ? <div className="flex items-center gap-2">{actions}</div> : null}
        </div>
      ) : null}
      <div className={noPadding ? "" : "p-4"}>{children}</div>
    </section>
  );
}
