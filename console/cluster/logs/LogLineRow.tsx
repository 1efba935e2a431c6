import { Copy } from "lucide-react";
import { memo } from "react";
import { toneIconBox } from "../../frame/ui";
import { copyToClipboard } from "../components/copyToClipboard";
import { formatClock } from "../format/time";
import { levelTone, logLineText, markKeyword, type KeptLine } from "./logRules";

interface LogLineRowProps {
  line: KeptLine;
  keyword: string;
  wrap: boolean;
}

/**
 * One log line: time, level, component, message. The spaces between the parts are real text,
 * so that a selection copied from the page reads like the exported line.
 */
export const LogLineRow = memo(function LogLineRow({ line, keyword, wrap }: LogLineRowProps) {
  const { entry } = line;
  return (
    <div
      data-log-row=""
      data-seq={line.seq}
      className={`group flex min-w-full items-start gap-2 px-3 py-0.5 leading-5 hover:bg-default-100 ${wrap ? "" : "w-max"}`}
    >
      <span className="shrink-0 text-default-500">{formatClock(entry.ts, "--:--:--")}</span>{" "}
      <span className={`inline-block w-14 shrink-0 rounded px-1 text-center text-[11px] ${toneIconBox[levelTone(entry.level)]}`}>
        {entry.level}
      </span>{" "}
      <span className="w-28 shrink-0 truncate text-primary" title={entry.component}>
        {entry.component}
      </span>{" "}
      <span className={`min-w-0 flex-1 text-foreground ${wrap ? "whitespace-pre-wrap break-all" : "whitespace-pre"}`}>
        {markKeyword(entry.message, keyword).map((part, i) =>
          part.match ? (
            <mark key={i} className="rounded-sm bg-warning/30 text-inherit">
              {part.text}
            </mark>
          ) : (
            part.text
          ),
        )}
      </span>
      <button
        type="button"
        aria-label="复制此行"
        title="复制此行"
        onClick={() => void copyToClipboard(logLineText(entry), "日志行")}
        className="shrink-0 rounded p-0.5 text-default-500 opacity-0 hover:bg-default-200 focus-visible:opacity-100 group-hover:opacity-100"
      >
        <Copy className="size-3.5" aria-hidden />
      </button>
    </div>
  );
});
