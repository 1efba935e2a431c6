import type { ReactNode } from "react";
import type { Tone } from "../../frame/ui";

// A chip without the toolkit's machinery: queue rows carry several of these and hundreds of
// rows re-render under a burst of events, so they stay plain elements.
// On white the text takes the colour's darker 600 tone, which reads at 4.5:1 on the tint.
const TONE: Record<Tone, string> = {
  default: "bg-default-100 text-default-700",
  primary: "bg-primary/15 text-primary-600 dark:text-primary",
  secondary: "bg-secondary/15 text-secondary-600 dark:text-secondary",
  success: "bg-success/15 text-success-600 dark:text-success",
  warning: "bg-warning/15 text-warning-600 dark:text-warning",
  danger: "bg-danger/15 text-danger-600 dark:text-danger",
};

export function RowTag({ tone = "default", title, children }: { tone?: Tone; title?: string; children: ReactNode }) {
  return (
    <span title={title} className={`inline-flex h-5 shrink-0 items-center whitespace-nowrap rounded-full px-2 text-[11px] ${TONE[tone]}`}>
      {children}
    </span>
  );
}
