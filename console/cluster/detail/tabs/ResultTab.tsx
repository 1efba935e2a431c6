import { Button, Chip } from "@heroui/react";
import { Copy } from "lucide-react";
import type { TaskRecord } from "../../api/types";
import { copyToClipboard } from "../../components/copyToClipboard";
import { formatSize } from "../../format/size";
import { isInFlight } from "../../tables/taskStatus";

export function ResultTab({ task }: { task: TaskRecord }) {
  if (!task.resultData) {
    return (
      <p className="py-6 text-center text-sm text-default-500">
        无业务结果。
        {isInFlight(task.status) ? "任务仍在执行中。" : null}
      </p>
    );
  }
  const json = JSON.stringify(task.resultData, null, 2);
  return (
    <div className="space-y-3">
      <div className="flex flex-wrap items-center gap-2">
        {task.resultData.schema ? <Chip size="sm" variant="flat">{`schema ${task.resultData.schema}`}</Chip> : null}
        {task.resultSchemaVersion ? <Chip size="sm" variant="flat">{`v ${task.resultSchemaVersion}`}</Chip> : null}
        {task.resultSizeBytes !== undefined ? (
          <span className="text-xs text-default-500">{formatSize(task.resultSizeBytes)}</span>
        ) : null}
        <Button
          size="sm"
          variant="flat"
          className="ml-auto"
          startContent={<Copy className="size-3.5" />}
          onPress={() => void copyToClipboard(json, "JSON")}
        >
          复制 JSON
        </Button>
      </div>
      <pre className="max-h-96 overflow-auto rounded-lg bg-content2 p-3 font-mono text-xs">{json}</pre>
    </div>
  );
}
