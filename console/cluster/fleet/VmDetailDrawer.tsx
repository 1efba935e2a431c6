import { Drawer, DrawerBody, DrawerContent, DrawerHeader, Skeleton } from "@heroui/react";
import { useQuery } from "@tanstack/react-query";
import { LoadErrorPanel } from "../../frame/api";
import { SectionCard } from "../../frame/ui";
import { CopyLinkButton } from "../../frame/viewLinks/CopyLinkButton";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { VmRecord } from "../api/types";
import { NodeStatusChip } from "../components/NodeStatusChip";
import { DetailRow } from "../detail/DetailRow";
import { ownerTypeStyle, provisionPhaseStyle } from "../tables/vmFleet";
import { VmStatusChip } from "./VmChips";

function VmDetailBody({ vm }: { vm: VmRecord }) {
  return (
    <div className="space-y-4">
      <dl>
        <DetailRow label="名称:">{vm.name || "—"}</DetailRow>
        <DetailRow label="类型:">{ownerTypeStyle(vm.ownerType).label}</DetailRow>
        <DetailRow label="状态:">
          <VmStatusChip status={vm.status} />
        </DetailRow>
        <DetailRow label="云商:">{vm.provider || "—"}</DetailRow>
        <DetailRow label="规格:">{vm.instanceType || "—"}</DetailRow>
        <DetailRow label="区域:">{vm.region}</DetailRow>
        <DetailRow label="供给阶段:">{vm.provisionPhase ? provisionPhaseStyle(vm.provisionPhase).label : "—"}</DetailRow>
        <DetailRow label="实例 ID:" copyValue={vm.instanceId || undefined}>
          <span className="font-mono text-xs">{vm.instanceId || "—"}</span>
        </DetailRow>
        <DetailRow label="公网 IP:">{vm.publicIpAddress || "—"}</DetailRow>
      </dl>
      {vm.node ? (
        <SectionCard title="关联集群节点">
          <div className="flex items-center gap-2 text-sm">
            <span className="font-medium">{vm.node.nodeName}</span>
            <NodeStatusChip status={vm.node.status} />
          </div>
        </SectionCard>
      ) : null}
      {vm.sshHint ? (
        <SectionCard title="SSH 连接">
          <code className="block whitespace-pre-wrap break-all rounded bg-default-100 p-2 font-mono text-xs">{vm.sshHint}</code>
        </SectionCard>
      ) : null}
    </div>
  );
}

/** One machine's details, fetched while the drawer is open. */
export function VmDetailDrawer({ vmId, onClose }: { vmId: string | null; onClose: () => void }) {
  const detail = useQuery({
    queryKey: clusterKeys.vmDetail(vmId ?? ""),
    queryFn: ({ signal }) => clusterApi.getVm(vmId!, { signal }),
    enabled: vmId !== null,
  });
  return (
    <Drawer isOpen={vmId !== null} onOpenChange={(open) => !open && onClose()} placement="right" size="md">
      <DrawerContent>
        <DrawerHeader className="flex items-center justify-between gap-2 border-b border-divider pr-12 text-base">
          VM 详情
          <CopyLinkButton />
        </DrawerHeader>
        <DrawerBody className="py-4">
          {detail.data ? (
            <VmDetailBody vm={detail.data} />
          ) : detail.isError ? (
            <LoadErrorPanel error={detail.error} onRetry={() => void detail.refetch()} size="compact" />
          ) : (
            <div className="space-y-3" aria-label="加载中">
              {Array.from({ length: 6 }, (_, i) => (
                <Skeleton key={i} className="h-5 w-full rounded" />
              ))}
            </div>
          )}
        </DrawerBody>
      </DrawerContent>
    </Drawer>
  );
}
