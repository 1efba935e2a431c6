import type { ComponentType, ReactNode } from "react";

export interface EmptyStateProps {
  Icon?: ComponentType<{ className?: string }>;
  title?: ReactNode;
  description?: ReactNode;
  action?: ReactNode;
  size?: "spacious" | "compact";
}

export function EmptyState({ Icon, title, description, action, size = "spacious" }: EmptyStateProps) {
  const compact = size === "compact";
  return (
    <div className={`flex flex-col items-center text-center ${compact ? "py-6" : "py-12"}`}>
      {Icon ? (
        <div
          className={`mb-3 flex items-center justify-center rounded-full bg-default-100 text-default-500 ${
            compact ? "h-11 w-11" : "h-14 w-14"
          }`}
        >
          <Icon className={compact ? "h-5 w-5" : "h-6 w-6"} />
        </div>
      ) : null}
      {title ? <p className="text-sm font-medium text-foreground">{title}</p> : null}
      {description ? <p className="mt-1 max-w-sm text-xs text-default-500">{description}</p> : null}
      {action ? <div className="mt-4">{action}</div> : null}
    </div>
  );
}
