import { Chip, Drawer, DrawerBody, DrawerContent, DrawerHeader } from "@heroui/react";
import { SectionCard } from "../../frame/ui";
import { CopyLinkButton } from "../../frame/viewLinks/CopyLinkButton";
import type { ClusterNode } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { DetailRow } from "../detail/DetailRow";
import { formatAbsoluteTime } from "../format/time";
import { admissionReasonOf, capabilityLines } from "./nodeRules";

function NodeDetailBody({ node }: { node: ClusterNode }) {
  const reason = admissionReasonOf(node);
  const capabilities = capabilityLines(node.capabilities);
  const marketplaces = node.allowedMarketplaces ?? [];
  return (
    <div className="space-y-4">
      <SectionCard title={node.nodeName}>
        <dl>
          <DetailRow label="状态:">
            <NodeStatusChip status={node.status} />
          </DetailRow>
          <DetailRow label="区域:">{node.region}</DetailRow>
          <DetailRow label="引擎:">{node.engine}</DetailRow>
          <DetailRow label="agent 版本:">{node.agentVersion || "—"}</DetailRow>
          <DetailRow label="活跃任务:">{node.activeTasks ?? 0}</DetailRow>
          <DetailRow label="最后心跳:">{formatAbsoluteTime(node.lastHeartbeatAt)}</DetailRow>
          <DetailRow label="注册时间:">{formatAbsoluteTime(node.createdAt)}</DetailRow>
          <DetailRow label="WS 端点:" copyValue={node.wsEndpoint || undefined}>
            <span className="font-mono text-xs">{node.wsEndpoint || "—"}</span>
          </DetailRow>
          <DetailRow label="允许 marketplace:">
            {marketplaces.length === 0 ? (
              " —"
            ) : (
              <span className="flex flex-wrap gap-1">
                {marketplaces.map((code) => (
                  <Chip key={code} size="sm" variant="flat">
                    {code}
                  </Chip>
                ))}
              </span>
            )}
          </DetailRow>
        </dl>
      </SectionCard>
      {reason ? (
        <SectionCard title="准入未通过原因">
          <p className="text-sm text-warning">{reason}</p>
        </SectionCard>
      ) : null}
      <SectionCard title="节点能力(capabilities)">
        {capabilities.length === 0 ? (
          <p className="text-sm text-default-500">agent 未上报 capabilities</p>
        ) : (
          <ul className="space-y-1 font-mono text-xs" aria-label="capabilities">
            {capabilities.map((line) => (
              <li key={line} className="break-all">
                {line}
              </li>
            ))}
          </ul>
        )}
      </SectionCard>
    </div>
  );
}

/** The node as the list last read it. */
export function NodeDetailDrawer({ node, onClose }: { node: ClusterNode | null; onClose: () => void }) {
  return (
    <Drawer isOpen={node !== null} onOpenChange={(open) => !open && onClose()} placement="right" size="md">
      <DrawerContent>
        <DrawerHeader className="flex items-center justify-between gap-2 border-b border-divider pr-12 text-base">
          节点详情
          <CopyLinkButton />
        </DrawerHeader>
        <DrawerBody className="py-4">{node ? <NodeDetailBody node={node} /> : null}</DrawerBody>
      </DrawerContent>
    </Drawer>
  );
}
