import { Drawer, DrawerBody, DrawerContent, DrawerHeader, Spinner, Tab, Tabs } from "@heroui/react";
import type { ReactNode } from "react";
import { RecordBoundary, UNREADABLE_RECORD } from "../../frame/ui";
import { CopyLinkButton } from "../../frame/viewLinks/CopyLinkButton";
import type { TaskRecord } from "../api/types";
import { LifecyclePanel } from "./LifecyclePanel";
import { TaskDetailHeader, type TaskDetailActions } from "./TaskDetailHeader";
import { TaskFacts } from "./TaskFacts";
import { ArtifactsTab } from "./tabs/ArtifactsTab";
import { DiagnosisTab } from "./tabs/DiagnosisTab";
import { ResultTab } from "./tabs/ResultTab";
import { SummaryTab } from "./tabs/SummaryTab";
import { TechnicalTab } from "./tabs/TechnicalTab";

interface TaskDetailDrawerProps {
  taskId: string | null;
  /** The record under that id in the queue's loaded list, if it is there. */
  task: TaskRecord | undefined;
  /** No list has arrived yet: an id from the address may still be found once it does. */
  loading?: boolean;
  actions: TaskDetailActions;
  onClose: () => void;
}

/** One part of the detail that a malformed field can cost, leaving the others (and closing) working. */
function Part({ task, children }: { task: TaskRecord; children: ReactNode }) {
  return (
    <RecordBoundary record={task} fallback={<p className="text-sm text-danger">{UNREADABLE_RECORD}</p>}>
      {children}
    </RecordBoundary>
  );
}

function TaskDetailBody({ task, actions }: { task: TaskRecord; actions: TaskDetailActions }) {
  return (
    <div className="space-y-4">
      <Part task={task}>
        <TaskDetailHeader task={task} actions={actions} />
      </Part>
      <Part task={task}>
        <LifecyclePanel task={task} />
      </Part>
      <Part task={task}>
        <TaskFacts task={task} />
      </Part>
      <Tabs aria-label="任务详情" variant="underlined" size="sm" destroyInactiveTabPanel>
        <Tab key="summary" title="概览">
          <Part task={task}>
            <SummaryTab task={task} />
          </Part>
        </Tab>
        <Tab key="result" title="业务结果">
          <Part task={task}>
            <ResultTab task={task} />
          </Part>
        </Tab>
        <Tab key="artifacts" title="产物">
          <ArtifactsTab taskId={task.id} />
        </Tab>
        {task.status === "failed" && task.failureReason ? (
          <Tab key="diagnosis" title={<span className="text-danger">失败诊断</span>}>
            <Part task={task}>
              <DiagnosisTab task={task} />
            </Part>
          </Tab>
        ) : null}
        <Tab key="technical" title="技术细节">
          <Part task={task}>
            <TechnicalTab task={task} />
          </Part>
        </Tab>
      </Tabs>
    </div>
  );
}

function TaskNotShown({ loading }: { loading: boolean }) {
  return loading ? (
    <div className="flex items-center gap-2 text-sm text-default-500">
      <Spinner size="sm" /> 加载任务中…
    </div>
  ) : (
    <p className="text-sm text-default-500">未找到任务</p>
  );
}

export function TaskDetailDrawer({ taskId, task, loading = false, actions, onClose }: TaskDetailDrawerProps) {
  return (
    <Drawer isOpen={taskId !== null} onOpenChange={(open) => !open && onClose()} placement="right" size="3xl">
      <DrawerContent>
        <DrawerHeader className="flex items-start justify-between gap-2 border-b border-divider pr-12">
          <span className="flex flex-col gap-0.5">
            <span className="text-sm text-default-500">任务详情</span>
            {task ? null : <span className="font-mono text-sm">{taskId}</span>}
          </span>
          <CopyLinkButton />
        </DrawerHeader>
        <DrawerBody className="py-4">
          {task ? <TaskDetailBody task={task} actions={actions} /> : <TaskNotShown loading={loading} />}
        </DrawerBody>
      </DrawerContent>
    </Drawer>
  );
}
