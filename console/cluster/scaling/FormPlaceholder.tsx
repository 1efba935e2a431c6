import { Skeleton } from "@heroui/react";

/** Grey field blocks shown while the configuration a form starts from is on its way. */
export function FormPlaceholder({ rows = 3 }: { rows?: number }) {
  return (
    <div className="space-y-3" aria-busy="true">
      {Array.from({ length: rows }, (_, i) => (
        <Skeleton key={i} className="h-12 w-full rounded-lg" />
      ))}
    </div>
  );
}
