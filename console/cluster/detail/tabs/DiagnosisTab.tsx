import { Chip } from "@heroui/react";
import type { TaskRecord } from "../../api/types";
import { classifyFailure } from "../../tables/failureCategories";
import { failureReasonText } from "../../tables/failureReasonText";

export function DiagnosisTab({ task }: { task: TaskRecord }) {
  const category = classifyFailure(task.failureReason);
  return (
    <div className="space-y-4 text-sm">
      <div className="rounded-lg border border-danger/40 bg-danger/10 p-3">
        <div className="flex flex-wrap items-center gap-2">
          <span className="font-medium text-danger">{category.label}</span>
          {category.action ? (
            // The chip's tint is see-through: on the danger-tinted box it would lose contrast,
            // so it sits on the drawer's own surface.
            <span className="rounded-full bg-content1">
              <Chip size="sm" variant="flat" color={category.action.tone}>
                {`建议: ${category.action.label}`}
              </Chip>
            </span>
          ) : null}
        </div>
        <p className="mt-2 text-danger">{failureReasonText(task.failureReason)}</p>
      </div>
      <details className="rounded-lg border border-divider p-3">
        <summary className="cursor-pointer text-default-600">原始错误消息(可复制)</summary>
        <pre className="mt-2 whitespace-pre-wrap break-all font-mono text-xs select-all">
          {task.failureReason || "(无原始消息)"}
        </pre>
      </details>
      <div>
        <p className="mb-1 font-medium">下一步可能的动作:</p>
        <ul className="list-disc space-y-1 pl-5 text-default-600">
          <li>
            点击 <b>重派</b> 按钮 — 系统会自动选择最优节点重新派发(可能选择不同节点 / 不同账号)
          </li>
          <li>
            查看 <b>派发原因</b> — 了解为何选择当前节点,排除节点资源问题
          </li>
          <li>
            查看 <b>产物</b> tab — 失败截图 / HAR / 调试包定位根因
          </li>
          {category.hints.map((hint) => (
            <li key={hint}>{hint}</li>
          ))}
        </ul>
      </div>
    </div>
  );
}
