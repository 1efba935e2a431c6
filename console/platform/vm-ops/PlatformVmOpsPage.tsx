import { Button, Chip } from "@heroui/react";
import { Activity, Play, Server } from "lucide-react";
import { useCallback, useRef, useState } from "react";
import { LoadErrorPanel } from "../../frame/api";
import { PageHeader, SectionCard } from "../../frame/ui";
import { toastSuccess } from "../../frame/ui/toast";
import { DeleteRecordDialog } from "./DeleteRecordDialog";
import { LocalCertBar } from "./LocalCertBar";
import type { OpsVm } from "./types";
import { useVmOps } from "./useVmOps";
import { VmOpsTable } from "./VmOpsTable";

function useDeleteRecord(remove: (id: string) => Promise<void>, removeFromList: (id: string) => void) {
  const [target, setTarget] = useState<OpsVm | null>(null);
  const [deleting, setDeleting] = useState(false);
  const [error, setError] = useState("");
  const inFlight = useRef(false);

  const open = useCallback((vm: OpsVm) => {
    setError("");
    setTarget(vm);
  }, []);

  const confirm = async () => {
    if (!target || inFlight.current) return;
    inFlight.current = true;
    setDeleting(true);
    setError("");
    try {
      await remove(target.id);
      removeFromList(target.id);
      setTarget(null);
      toastSuccess("VM 记录已删除");
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : "删除失败，请重试");
    } finally {
      inFlight.current = false;
      setDeleting(false);
    }
  };

  return {
    target,
    deleting,
    error,
    open,
    close: () => {
      if (!inFlight.current) setTarget(null);
    },
    confirm: () => void confirm(),
  };
}

export default function PlatformVmOpsPage() {
  const ops = useVmOps();
  const del = useDeleteRecord(ops.deleteRecord, ops.removeFromList);
  const empty = ops.vms.length === 0;
  const { checkOne, refreshOne } = ops;
  // Stable, so that the rows of the list are not all drawn again whenever the page is.
  const onCheck = useCallback((id: string) => void checkOne(id), [checkOne]);
  const onRefresh = useCallback((id: string) => void refreshOne(id), [refreshOne]);
  const platformWide = ops.scope === "platform";

  return (
    <div>
      <PageHeader
        icon={<Server />}
        eyebrow="平台管理"
        title="VM 运维"
        description="跨企业 VM 集群 · TLS 隧道证书生命周期 · 健康预检"
        actions={
          <>
            <Button
              size="sm"
              variant="flat"
              startContent={ops.screenAction === "health-all" ? null : <Activity className="size-4" />}
              isLoading={ops.screenAction === "health-all"}
              isDisabled={empty}
              onPress={() => void ops.checkAll()}
            >
              全量健康检查
            </Button>
            <Button
              size="sm"
              color="primary"
              startContent={ops.screenAction === "rotate" ? null : <Play className="size-4" />}
              isLoading={ops.screenAction === "rotate"}
              isDisabled={empty}
              onPress={() => void ops.rotateAll()}
            >
              批量刷新证书
            </Button>
          </>
        }
      />
      <LocalCertBar cert={ops.localCert} />
      <SectionCard
        noPadding
        title={
          <span className="inline-flex items-center gap-2">
            VM 清单
            <Chip size="sm" variant="flat" color={platformWide ? "warning" : "default"}>
              {platformWide ? "跨企业(platform_admin)" : "本企业"}
            </Chip>
          </span>
        }
        actions={<span className="text-xs text-default-500">{`${ops.vms.length} 台`}</span>}
      >
        {ops.loadError ? (
          <LoadErrorPanel error={ops.loadError} title="VM 清单加载失败" size="compact" onRetry={ops.reload} />
        ) : (
          <VmOpsTable
            vms={ops.vms}
            loading={ops.loading}
            health={ops.health}
            running={ops.running}
            onCheck={onCheck}
            onRefresh={onRefresh}
            onDelete={del.open}
          />
        )}
      </SectionCard>
      <DeleteRecordDialog vm={del.target} deleting={del.deleting} error={del.error} onConfirm={del.confirm} onClose={del.close} />
    </div>
  );
}
