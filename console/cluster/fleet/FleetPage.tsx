import { Button, Chip } from "@heroui/react";
import { useQuery } from "@tanstack/react-query";
import { Cloud, Plus, RefreshCw, Rocket } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useAddressedId } from "../../frame/addresses/useAddressedId";
import { LoadErrorPanel } from "../../frame/api";
import { EmptyState, FilterBar, PageHeader, shareRecordsById } from "../../frame/ui";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { VmCreateBody, VmRecord } from "../api/types";
import { isEnrollable } from "../tables/vmFleet";
import { CreateVmDialog } from "./CreateVmDialog";
import { INITIAL_FIELDS, type CreateVmFields } from "./createVmForm";
import { FleetStats } from "./FleetStats";
import { FleetTable, type FleetRowActions } from "./FleetTable";
import { useFleetActions } from "./useFleetActions";
import { VmDetailDrawer } from "./VmDetailDrawer";
import { asVmList } from "./vmList";

const vmId = (vm: VmRecord) => vm.id;

export default function FleetPage() {
  const fleet = useQuery({
    queryKey: clusterKeys.vmFleet(),
    queryFn: async ({ signal }) => asVmList(await clusterApi.listVmFleet({ signal })),
    refetchInterval: 15_000,
    // Unchanged machines stay the same objects, so a refresh draws again only the rows that changed.
    structuralSharing: (previous, next) => shareRecordsById(previous as VmRecord[] | undefined, next as VmRecord[], vmId),
  });
  const actions = useFleetActions();
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [detailId, setDetailId] = useState<string | null>(null);
  const [addressedVm, clearAddressedVm] = useAddressedId("vm");
  useEffect(() => {
    if (addressedVm) setDetailId(addressedVm);
  }, [addressedVm]);
  const [creating, setCreating] = useState(false);
  const [fields, setFields] = useState<CreateVmFields>(INITIAL_FIELDS);
  const [enrolling, setEnrolling] = useState(false);

  const vms = fleet.data;
  // A refresh can take a machine out of reach (it became a node, or stopped): forget it.
  const selected = useMemo(() => {
    const enrollable = new Set((vms ?? []).filter(isEnrollable).map((vm) => vm.id));
    return new Set([...selection].filter((id) => enrollable.has(id)));
  }, [selection, vms]);

  const toggle = useCallback(
    (id: string, on: boolean) =>
      setSelection((current) => {
        const next = new Set(current);
        if (on) next.add(id);
        else next.delete(id);
        return next;
      }),
    [],
  );

  const rowActions = useMemo<FleetRowActions>(
    () => ({
      open: (vm: VmRecord) => setDetailId(vm.id),
      enrol: (vm: VmRecord) => actions.enrolOne(vm.id),
      terminate: (vm: VmRecord) => actions.terminate(vm.id),
    }),
    [actions],
  );

  const enrolSelection = async () => {
    setEnrolling(true);
    try {
      await actions.enrolMany([...selected]);
      setSelection(new Set());
    } catch {
      // Reported by a toast; the selection stays for another try.
    } finally {
      setEnrolling(false);
    }
  };
  const create = async (body: VmCreateBody) => {
    await actions.create(body);
    setFields(INITIAL_FIELDS);
    setCreating(false);
  };
  const openCreate = () => setCreating(true);

  const failedWithoutData = fleet.isError && !vms;
  return (
    <div className="space-y-4">
      <PageHeader
        icon={<Cloud />}
        eyebrow="节点"
        title="VM 机队"
        description="buyer 域 VM 统一机队视图 · 集群节点 VM 可创建 / 终止 · 已有 VM 可勾选「设为集群节点」"
      />
      <FleetStats vms={vms} />
      <FilterBar
        filters={
          selected.size > 0 ? (
            <div className="flex items-center gap-2">
              <Chip size="sm" variant="flat" color="primary">
                {`已选 ${selected.size}`}
              </Chip>
              <Button size="sm" color="primary" variant="flat" startContent={<Rocket className="size-4" />} isLoading={enrolling} onPress={() => void enrolSelection()}>
                设为集群节点
              </Button>
            </div>
          ) : null
        }
        actions={
          <>
            <Button size="sm" variant="flat" startContent={<RefreshCw className="size-4" />} isLoading={fleet.isFetching} onPress={() => void fleet.refetch()}>
              刷新
            </Button>
            <Button size="sm" color="primary" startContent={<Plus className="size-4" />} onPress={openCreate}>
              创建集群节点
            </Button>
          </>
        }
      />
      <div className="rounded-xl border border-divider bg-content1">
        {failedWithoutData ? (
          <LoadErrorPanel error={fleet.error} title="VM 机队加载失败" onRetry={() => void fleet.refetch()} />
        ) : vms && vms.length === 0 ? (
          <EmptyState
            Icon={Cloud}
            title="机队为空"
            description="点击「创建集群节点」开第一台 LightPanda 节点 VM"
            action={
              <Button size="sm" color="primary" startContent={<Plus className="size-4" />} onPress={openCreate}>
                创建集群节点
              </Button>
            }
          />
        ) : (
          <FleetTable vms={vms} selected={selected} onSelectionChange={setSelection} onToggle={toggle} actions={rowActions} />
        )}
      </div>
      <VmDetailDrawer
        vmId={detailId}
        onClose={() => {
          setDetailId(null);
          clearAddressedVm();
        }}
      />
      <CreateVmDialog isOpen={creating} onClose={() => setCreating(false)} fields={fields} onFieldsChange={setFields} onCreate={create} />
    </div>
  );
}
