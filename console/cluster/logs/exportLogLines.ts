import { toastError, toastSuccess } from "../../frame/ui/toast";
import { exportFileName, exportText, type KeptLine } from "./logRules";

/** Saves the shown lines as a UTF-8 text file, or says there is nothing to save. */
export function exportLogLines(nodeId: string | null, lines: readonly KeptLine[], now = new Date()): void {
  if (!nodeId || lines.length === 0) {
    toastError("当前无日志可导出");
    return;
  }
  const blob = new Blob([exportText(lines)], { type: "text/plain;charset=utf-8" });
  const url = URL.createObjectURL(blob);
  const link = document.createElement("a");
  link.href = url;
  link.download = exportFileName(nodeId, now);
  document.body.append(link);
  link.click();
  link.remove();
  // The download has its own copy of the data once the click has been handled.
  setTimeout(() => URL.revokeObjectURL(url), 0);
  toastSuccess(`已导出 ${lines.length} 条`);
}
