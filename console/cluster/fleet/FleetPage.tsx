import { Button, Chip } from "@heroui/react";
import { Cloud, Plus, RefreshCw, Rocket } from "lucide-react";
import { useCallback, useMemo, useState } from "react";
import { fetchAnswerBody, LoadErrorPanel } from "../../frame/api";
import { useRecordList } from "../../frame/recordLists/useRecordList";
import { EmptyState, FilterBar, PageHeader } from "../../frame/ui";
import { useViewQuery } from "../../frame/viewLinks/useViewQuery";
import { fleetPath } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { VmCreateBody, VmRecord } from "../api/types";
import { isEnrollable } from "../tables/vmFleet";
import { CreateVmDialog } from "./CreateVmDialog";
import { INITIAL_FIELDS, type CreateVmFields } from "./createVmForm";
import { FleetStats } from "./FleetStats";
import { FleetTable, type FleetRowActions } from "./FleetTable";
import { useFleetActions } from "./useFleetActions";
import { VmDetailDrawer } from "./VmDetailDrawer";

const VM_LIST = { field: null, idKey: "id" } as const;
// What the address keeps: the machine whose drawer is open.
const QUERY = ["vm"] as const;

export default function FleetPage() {
  // Unchanged machines stay the same objects, so a refresh draws again only the rows that changed.
  const fleet = useRecordList<VmRecord>(
    clusterKeys.vmFleet(),
    (signal) => ({ list: fleetPath, read: () => fetchAnswerBody(fleetPath, signal), shape: VM_LIST }),
    { refetchInterval: 15_000 },
  );
  const actions = useFleetActions();
  const [selection, setSelection] = useState<Set<string>>(new Set());
  const [{ vm: detailId }, setQuery] = useViewQuery(QUERY);
  const setDetailId = useCallback((id: string | null) => setQuery({ vm: id }), [setQuery]);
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
    [actions, setDetailId],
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
      <VmDetailDrawer vmId={detailId || null} onClose={() => setDetailId(null)} />
      <CreateVmDialog isOpen={creating} onClose={() => setCreating(false)} fields={fields} onFieldsChange={setFields} onCreate={create} />
    </div>
  );
}
