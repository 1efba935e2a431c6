import { Skeleton } from "@heroui/react";

/** Grey blocks shown in a panel while the first summary is on its way. */
export function PanelPlaceholder({ rows }: { rows?: number }) {
  if (rows === undefined) return <Skeleton className="h-56 w-full rounded-lg" />;
  return (
    <div className="space-y-2">
      {Array.from({ length: rows }, (_, i) => (
        <Skeleton key={i} className="h-12 w-full rounded-lg" />
      ))}
    </div>
  );
}
