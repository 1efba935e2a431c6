import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader } from "@heroui/react";
import type { ReactNode } from "react";
import { EnrolVmPanel } from "./EnrolVmPanel";

// How the node agent is started by hand; the two variables must match the control plane.
const AGENT_COMMAND = "BOOTSTRAP_SECRET=<与 core 一致> \\\nENTERPRISE_ID=<企业 ID> \\\n./agent-node";

function Way({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="rounded-lg border border-divider p-3">
      <h3 className="mb-1 text-sm font-medium text-foreground">{title}</h3>
      <div className="space-y-2 text-xs text-default-600">{children}</div>
    </section>
  );
}

/** The three ways a node joins the cluster; the first one is carried out from here. */
export function AddNodeDialog({ isOpen, onClose }: { isOpen: boolean; onClose: () => void }) {
  return (
    <Modal isOpen={isOpen} onOpenChange={(open) => !open && onClose()} size="2xl" scrollBehavior="inside">
      <ModalContent>
        <ModalHeader className="flex-col gap-0.5">
          <span>添加集群节点</span>
          <span className="text-xs font-normal text-default-500">节点经 agent 自举注册,无需手工填表</span>
        </ModalHeader>
        <ModalBody className="gap-3">
          <Way title="方式一 · 从现有 VM 选(推荐)">
            <p>
              勾选本企业 running 的 VM,tarvel-core 会 SSH 进机器部署 LightPanda + 集群 agent(耗时数分钟),装好后 agent 自举注册、上线。VM 原有负载不受影响。
            </p>
            {/* Unmounted on close, which clears the selection and the outcome line. */}
            {isOpen ? <EnrolVmPanel /> : null}
          </Way>
          <Way title="方式二 · 自动开新 VM">
            <p>
              到「VM 机队」→「创建集群节点」,tarvel-core 经 CloudAdapterFactory 自动 RunInstances 开机器;VM 启动后 agent 自举注册,几分钟内出现在节点列表。
            </p>
          </Way>
          <Way title="方式三 · 手工跑 agent-node">
            <p>在目标机器上跑 agent-node 进程(env 与 tarvel-core 一致):</p>
            <pre className="overflow-x-auto rounded bg-default-100 p-2 font-mono text-xs text-foreground">{AGENT_COMMAND}</pre>
            <p>agent 自检(数据链路 + 实例就绪)通过后自动注册并上线。</p>
          </Way>
        </ModalBody>
        <ModalFooter>
          <Button color="primary" onPress={onClose}>
            知道了
          </Button>
        </ModalFooter>
      </ModalContent>
    </Modal>
  );
}
