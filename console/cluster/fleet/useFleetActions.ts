import { useQueryClient } from "@tanstack/react-query";
import { useCallback, useMemo } from "react";
import { loadErrorMessage } from "../../frame/api";
import { toastError, toastSuccess } from "../../frame/ui/toast";
import { clusterApi } from "../api/clusterApi";
import { clusterKeys } from "../api/queryKeys";
import type { VmCreateBody } from "../api/types";
import { fleetEnrolToast } from "./enrolResultText";

const ENROL_FAILURE_TOAST_MS = 8_000;

/**
 * The fleet's operations with their toasts. Each resolves on success and rejects after
 * reporting a failure, so that the control that started it can stay open for another try.
 * Only a success marks the fleet list stale.
 */
export function useFleetActions() {
  const queryClient = useQueryClient();
  const refreshFleet = useCallback(() => void queryClient.invalidateQueries({ queryKey: clusterKeys.vmFleet() }), [queryClient]);

  const run = useCallback(async <T,>(request: () => Promise<T>, onDone: (answer: T) => void): Promise<T> => {
    let answer: T;
    try {
      answer = await request();
    } catch (error) {
      toastError(loadErrorMessage(error));
      throw error;
    }
    onDone(answer);
    refreshFleet();
    return answer;
  }, [refreshFleet]);

  return useMemo(
    () => ({
      create: (body: VmCreateBody) =>
        run(
          () => clusterApi.createVms(body),
          (answer) => toastSuccess(`已下单创建 ${answer.count} 台节点 VM,开机后自动 bootstrap 注册`),
        ),
      terminate: (id: string) => run(() => clusterApi.terminateVm(id), () => toastSuccess("VM 终止指令已下发")),
      enrolOne: (id: string) =>
        run(
          () => clusterApi.enrolVm(id),
          (answer) => toastSuccess(answer?.message || "已下发,部署完成后节点自动出现在「节点列表」"),
        ),
      enrolMany: (ids: string[]) =>
        run(
          () => clusterApi.enrolVmsBulk(ids),
          (result) => {
            const toast = fleetEnrolToast(result);
            if (toast.failed) toastError(toast.text, undefined, { timeout: ENROL_FAILURE_TOAST_MS });
            else toastSuccess(toast.text);
          },
        ),
    }),
    [run],
  );
}
