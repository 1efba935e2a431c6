import { Skeleton } from "@heroui/react";

/** Placeholder rows of a table whose first answer is still on its way. */
export function SkeletonRows({ columns, rows = 3 }: { columns: number; rows?: number }) {
  return (
    <>
      {Array.from({ length: rows }, (_, row) => (
        <tr key={row} className="border-b border-divider last:border-b-0" aria-hidden>
          {Array.from({ length: columns }, (_, col) => (
            <td key={col} className="px-3 py-3">
              <Skeleton className="h-4 w-full max-w-32 rounded" />
            </td>
          ))}
        </tr>
      ))}
    </>
  );
}
