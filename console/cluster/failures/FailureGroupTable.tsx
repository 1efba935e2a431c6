import { Chip } from "@heroui/react";
import { Package, RotateCcw } from "lucide-react";
import { RecordBoundary, UNREADABLE_RECORD } from "../../frame/ui";
import type { TaskRecord } from "../api/types";
import { failureCategoryByKey } from "../tables/failureCategories";
import { countTone, type FailureGroup } from "./failureGrouping";

const VISIBLE_SAMPLES = 3;

interface FailureGroupTableProps {
  groups: FailureGroup<TaskRecord>[];
  onDownload: (task: TaskRecord) => void;
  onRetry: (task: TaskRecord) => void;
}

function SampleButtons({ task, onDownload, onRetry }: { task: TaskRecord } & Omit<FailureGroupTableProps, "groups">) {
  const base = "rounded p-[5px] text-default-500 hover:bg-default-200 hover:text-foreground";
  return (
    <span className="inline-flex items-center rounded-md border border-divider" data-sample={task.id}>
      <button
        type="button"
        className={base}
        title="下载 debug-bundle(失败任务自动打包 5 件套)"
        aria-label={`下载 ${task.id} 的 debug-bundle`}
        onClick={() => onDownload(task)}
      >
        <Package className="size-3.5" />
      </button>
      <button type="button" className={base} title="重派该任务" aria-label={`重派 ${task.id}`} onClick={() => onRetry(task)}>
        <RotateCcw className="size-3.5" />
      </button>
    </span>
  );
}

export function FailureGroupTable({ groups, onDownload, onRetry }: FailureGroupTableProps) {
  return (
    <table className="w-full text-sm" aria-label="失败分组">
      <thead>
        <tr className="border-b border-divider text-left text-xs text-default-500">
          {["Typology", "计数", "Top 节点", "Next action", "样本"].map((h) => (
            <th key={h} className="px-4 py-2 font-normal">
              {h}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {groups.map((group) => {
          const category = failureCategoryByKey(group.category);
          const more = group.samples.length - VISIBLE_SAMPLES;
          return (
            <tr key={group.category} data-category={group.category} className="border-b border-divider last:border-b-0">
              <td className="px-4 py-2">
                <div>{category.label}</div>
                <div className="font-mono text-[11px] text-default-400">{group.category}</div>
              </td>
              <td className="px-4 py-2">
                <Chip size="sm" variant="flat" color={countTone(group.count)}>
                  {group.count}
                </Chip>
              </td>
              <td className="px-4 py-2">
                <div className="font-mono text-xs">{group.topNode ?? "-"}</div>
                {group.topNodeCount > 0 ? <div className="text-[11px] text-default-500">{`(${group.topNodeCount} 次)`}</div> : null}
              </td>
              <td className="px-4 py-2">
                {category.action ? (
                  <Chip size="sm" variant="flat" color={category.action.tone}>
                    {category.action.label}
                  </Chip>
                ) : null}
              </td>
              <td className="px-4 py-2">
                <div className="flex flex-wrap items-center gap-1">
                  {group.samples.slice(0, VISIBLE_SAMPLES).map((task) => (
                    <RecordBoundary key={task.id} record={task} fallback={<span className="text-xs text-danger">{UNREADABLE_RECORD}</span>}>
                      <SampleButtons task={task} onDownload={onDownload} onRetry={onRetry} />
                    </RecordBoundary>
                  ))}
                  {more > 0 ? <span className="text-xs text-default-500">{`+${more}`}</span> : null}
                </div>
              </td>
            </tr>
          );
        })}
      </tbody>
    </table>
  );
}
