import { Button, Checkbox, Skeleton } from "@heroui/react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { useState } from "react";
import { loadErrorMessage, useBuyerApiWithOps } from "../../frame/api";
import { clusterKeys } from "../api/queryKeys";
import type { BulkEnrolResult } from "../api/types";
import { addNodeEnrolLine } from "../fleet/enrolResultText";
import { asVmList } from "../fleet/vmList";
import clusterLimits from "../limits/clusterLimits.json";
import { isEnrollable } from "../tables/vmFleet";

// The most machines the server takes in one bulk enrolment.
const MAX_BULK_ENROL = clusterLimits.bulkEnrolIds.max;

interface Outcome {
  failed: boolean;
  text: string;
}

/** Way one of adding nodes: pick running machines of the enterprise and have them deployed. */
export function EnrolVmPanel() {
  const { buyerApi } = useBuyerApiWithOps();
  const queryClient = useQueryClient();
  // Mounted only while the dialog is open, so the list is read only then.
  const fleet = useQuery({
    queryKey: clusterKeys.vmFleet(),
    queryFn: async () => asVmList(await buyerApi.listVmFleet()),
  });
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [sending, setSending] = useState(false);

  const vms = (fleet.data ?? []).filter(isEnrollable);
  const chosen = vms.filter((vm) => selected.has(vm.id)).map((vm) => vm.id);
  const allSelected = vms.length > 0 && chosen.length === vms.length;

  const toggle = (id: string, on: boolean) =>
    setSelected((s) => {
      const next = new Set(s);
      if (on) next.add(id);
      else next.delete(id);
      return next;
    });

  const enrol = async () => {
    setSending(true);
    try {
      const result = await buyerApi.enrollVmsBulk<BulkEnrolResult>(chosen);
      setOutcome(addNodeEnrolLine(result));
      void queryClient.invalidateQueries({ queryKey: clusterKeys.nodeLists() });
      void queryClient.invalidateQueries({ queryKey: clusterKeys.vmFleet() });
    } catch (error) {
      setOutcome({ failed: true, text: `下发失败:${loadErrorMessage(error)}` });
    } finally {
      setSelected(new Set());
      setSending(false);
    }
  };

  return (
    <div className="space-y-2">
      {fleet.isPending ? (
        <Skeleton className="h-20 w-full rounded-lg" />
      ) : vms.length === 0 ? (
        <p className="rounded-lg bg-default-100 p-3 text-xs text-default-600">
          {fleet.isError ? `VM 列表加载失败:${loadErrorMessage(fleet.error)}` : "暂无 running 状态的可用 VM —— 用下方「方式二」自动开新机器。"}
        </p>
      ) : (
        <div className="max-h-48 overflow-y-auto rounded-lg border border-divider">
          <table className="w-full text-xs" aria-label="可设为集群节点的 VM">
            <thead className="sticky top-0 bg-content1">
              <tr className="border-b border-divider text-left text-default-500">
                <th className="w-8 px-2 py-1.5">
                  <Checkbox
                    size="sm"
                    aria-label="全选"
                    isSelected={allSelected}
                    isIndeterminate={chosen.length > 0 && !allSelected}
                    onValueChange={(on) => setSelected(on ? new Set(vms.map((vm) => vm.id)) : new Set())}
                  />
                </th>
                <th className="px-2 py-1.5 font-normal">名称</th>
                <th className="px-2 py-1.5 font-normal">区域</th>
                <th className="px-2 py-1.5 font-normal">公网 IP</th>
              </tr>
            </thead>
            <tbody>
              {vms.map((vm) => (
                <tr key={vm.id} data-vm-id={vm.id} className="border-b border-divider last:border-b-0">
                  <td className="px-2 py-1.5">
                    <Checkbox
                      size="sm"
                      aria-label={`选择 ${vm.name || vm.id}`}
                      isSelected={selected.has(vm.id)}
                      onValueChange={(on) => toggle(vm.id, on)}
                    />
                  </td>
                  <td className="px-2 py-1.5">{vm.name || vm.id}</td>
                  <td className="px-2 py-1.5 font-mono">{vm.region}</td>
                  <td className="px-2 py-1.5 font-mono">{vm.publicIpAddress || "—"}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <div className="flex items-center gap-3">
        <Button
          size="sm"
          color="primary"
          isDisabled={chosen.length === 0 || chosen.length > MAX_BULK_ENROL}
          isLoading={sending}
          onPress={() => void enrol()}
        >
          {chosen.length > 0 ? `设为集群节点 (${chosen.length})` : "设为集群节点"}
        </Button>
        {chosen.length > MAX_BULK_ENROL ? <span className="text-xs text-danger">{`一次至多 ${MAX_BULK_ENROL} 台`}</span> : null}
      </div>
      {outcome ? (
        <p role="status" data-testid="enrol-outcome" className={`text-xs ${outcome.failed ? "text-danger" : "text-success"}`}>
          {outcome.text}
        </p>
      ) : null}
    </div>
  );
}
