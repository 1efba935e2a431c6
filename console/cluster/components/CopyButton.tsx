import { Copy } from "lucide-react";
import type { MouseEvent } from "react";
import { copyToClipboard } from "./copyToClipboard";

interface CopyButtonProps {
  value: string;
  /** What the toast calls the value, e.g. "任务 ID". */
  label: string;
  /** How many leading characters to show; the whole value when omitted. */
  visibleChars?: number;
  /** Text shown instead of the value itself. */
  display?: string;
  className?: string;
}

/** A monospaced value that copies itself when pressed; the tooltip shows the whole value. */
export function CopyButton({ value, label, visibleChars, display, className = "" }: CopyButtonProps) {
  const onClick = (event: MouseEvent) => {
    // Inside clickable rows the copy must not also open the row.
    event.stopPropagation();
    void copyToClipboard(value, label);
  };
  const shown = display ?? (visibleChars === undefined ? value : value.slice(0, visibleChars));
  return (
    <button
      type="button"
      title={value}
      // The name starts with what the button shows, so speech input can reach it by that text.
      aria-label={`${shown} 复制${label}`}
      onClick={onClick}
      onKeyDown={(event) => event.stopPropagation()}
      className={`inline-flex min-h-6 items-center gap-1 rounded px-1 font-mono text-xs text-default-600 hover:bg-default-100 ${className}`}
    >
      {shown}
      <Copy className="size-3 opacity-60" aria-hidden />
    </button>
  );
}
