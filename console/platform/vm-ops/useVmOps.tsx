import { AlertTriangle } from "lucide-react";
import { useCallback, useEffect, useMemo, useState } from "react";
import { useBuyerApi } from "../../frame/api";
import { toastError, toastInfo, toastSuccess } from "../../frame/ui/toast";
import type { LocalCert, OpsVm, ScreenAction, VmAction, VmHealth } from "./types";
import { healthCheckTargets, inBatches, refreshFailureText } from "./vmOpsRules";
import { vmOpsRequests } from "./vmOpsRequests";

const HEALTH_BATCH = 3;

function without<T>(record: Record<string, T>, key: string): Record<string, T> {
  const { [key]: _dropped, ...rest } = record;
  return rest;
}

/** The screen's state and its operations; everything is loaded once, when the screen opens. */
export function useVmOps() {
  const api = useBuyerApi();
  const requests = useMemo(() => vmOpsRequests(api), [api]);

  const [vms, setVms] = useState<OpsVm[]>([]);
  const [scope, setScope] = useState("enterprise");
  const [localCert, setLocalCert] = useState<LocalCert | undefined>();
  const [loading, setLoading] = useState(true);
  const [loadError, setLoadError] = useState<unknown>(null);
  const [health, setHealth] = useState<Record<string, VmHealth>>({});
  const [running, setRunning] = useState<Record<string, VmAction>>({});
  const [screenAction, setScreenAction] = useState<ScreenAction | null>(null);

  // Loads the list and the local certificate; again only when the operator asks after a failure.
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    let live = true;
    void Promise.allSettled([requests.listVms(), requests.localCert()]).then(([list, cert]) => {
      if (!live) return;
      if (list.status === "fulfilled") {
        setVms(list.value?.vms ?? []);
        setScope(list.value?.scope ?? "enterprise");
        setLoadError(null);
      } else {
        // A refusal (no VM-operations scope) must say why instead of looking like an empty fleet.
        setLoadError(list.reason);
      }
      if (cert.status === "fulfilled") setLocalCert(cert.value);
      setLoading(false);
    });
    return () => {
      live = false;
    };
  }, [requests, attempt]);

  const reload = useCallback(() => {
    setLoading(true);
    setLoadError(null);
    setAttempt((n) => n + 1);
  }, []);

  const checkOne = useCallback(
    async (id: string) => {
      setRunning((r) => ({ ...r, [id]: "health" }));
      const result = await requests.checkHealth(id);
      setRunning((r) => without(r, id));
      // A failed check keeps whatever the cell showed before.
      if (result) setHealth((h) => ({ ...h, [id]: result }));
    },
    [requests],
  );

  const checkAll = async () => {
    const targets = healthCheckTargets(vms);
    setScreenAction("health-all");
    await inBatches(targets, HEALTH_BATCH, (vm) => checkOne(vm.id));
    setScreenAction(null);
    toastSuccess(`健康检查完成:${targets.length} 台 VM`);
  };

  const refreshOne = useCallback(
    async (id: string) => {
      setRunning((r) => ({ ...r, [id]: "refresh" }));
      const result = await requests.refreshCert(id);
      setRunning((r) => without(r, id));
      if (result?.success === true) {
        toastSuccess("证书已刷新");
        await checkOne(id);
      } else {
        toastError(refreshFailureText(result));
      }
    },
    [requests, checkOne],
  );

  const rotateAll = async () => {
    setScreenAction("rotate");
    const result = await requests.rotateCerts(scope === "platform");
    setScreenAction(null);
    if (!result) return;
    const done = result.success?.length ?? 0;
    const failed = result.failed?.length ?? 0;
    if (failed === 0) toastSuccess(`已为 ${done} 台 VM 刷新证书`);
    else toastInfo(`成功 ${done},失败 ${failed}`, undefined, <AlertTriangle className="size-4 text-warning" />);
  };

  const removeFromList = useCallback((id: string) => setVms((list) => list.filter((vm) => vm.id !== id)), []);

  return {
    vms,
    scope,
    localCert,
    loading,
    loadError,
    reload,
    health,
    running,
    screenAction,
    checkOne,
    checkAll,
    refreshOne,
    rotateAll,
    deleteRecord: requests.deleteRecord,
    removeFromList,
  };
}
