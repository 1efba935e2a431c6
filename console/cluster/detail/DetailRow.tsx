import type { ReactNode } from "react";
import { Copy } from "lucide-react";
import { copyToClipboard } from "../components/copyToClipboard";

interface DetailRowProps {
  label: string;
  children: ReactNode;
  /** When given, a copy button copies this value and the toast names the row's label. */
  copyValue?: string;
}

/** One label and value line of the detail tabs. */
export function DetailRow({ label, children, copyValue }: DetailRowProps) {
  return (
    <div className="flex items-start gap-3 border-b border-divider py-2 text-sm last:border-b-0">
      <dt className="w-24 shrink-0 text-default-500">{label}</dt>
      <dd className="flex min-w-0 flex-1 items-start gap-1 break-all text-foreground">
        <span className="min-w-0">{children}</span>
        {copyValue ? (
          <button
            type="button"
            title="复制"
            aria-label={`复制${label}`}
            onClick={() => void copyToClipboard(copyValue, label)}
            className="shrink-0 rounded p-0.5 text-default-400 hover:bg-default-100 hover:text-foreground"
          >
            <Copy className="size-3.5" />
          </button>
        ) : null}
      </dd>
    </div>
  );
}
