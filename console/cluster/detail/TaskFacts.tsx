import type { ReactNode } from "react";
import type { TaskRecord } from "../api/types";
import { CopyButton } from "../components/CopyButton";
import { marketplaceFlag } from "../tables/marketplaceFlags";

function Fact({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="min-w-0 rounded-lg border border-divider bg-content2 px-3 py-2">
      <div className="text-[11px] text-default-500">{label}</div>
      <div className="truncate text-sm">{children}</div>
    </div>
  );
}

function OrchestrationFact({ task }: { task: TaskRecord }) {
  if (task.chainStepKey) {
    return (
      <Fact label="链/步骤">
        <span className="mr-1">{task.chainStepKey}</span>
        {task.chainId ? <CopyButton value={task.chainId} label="链 ID" visibleChars={10} /> : null}
      </Fact>
    );
  }
  if (task.batchId) {
    return (
      <Fact label="批次">
        <CopyButton value={task.batchId} label="批次 ID" visibleChars={12} />
      </Fact>
    );
  }
  return <Fact label="编排">单任务</Fact>;
}

export function TaskFacts({ task }: { task: TaskRecord }) {
  const accountName = task.accountName || task.accountEmail;
  return (
    <div className="grid grid-cols-2 gap-2 md:grid-cols-4">
      <Fact label="市场">{task.marketplace ? `${marketplaceFlag(task.marketplace)} ${task.marketplace}` : "—"}</Fact>
      <Fact label="账号">
        {accountName ?? "匿名"}
        {task.accountName && task.accountEmail ? (
          <div className="truncate text-xs text-default-500">{task.accountEmail}</div>
        ) : null}
      </Fact>
      <Fact label="节点">
        {task.nodeName ?? "未派发"}
        {task.nodeName && task.nodeRegion ? <div className="text-xs text-default-500">{task.nodeRegion}</div> : null}
      </Fact>
      <OrchestrationFact task={task} />
    </div>
  );
}
