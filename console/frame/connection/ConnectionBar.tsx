import { Button } from "@heroui/react";
import { useQueryClient } from "@tanstack/react-query";
import { useEffect, useState, useSyncExternalStore } from "react";
import { authorizedFetch } from "../api/authorizedFetch";
import { lastAnswerTime, onReachability } from "../api/reachability";
import { createConnectionMonitor, type ConnectionMonitor } from "./connectionMonitor";
import { connectionLostText } from "./connectionTexts";
import { publishConnection, resetConnection } from "./connectionStore";
import { hasStaleFigures } from "./staleFigures";

const STALE_CHECK_MS = 1_000;
// Any answer, whatever its status, shows the control plane is back.
const probe = () => authorizedFetch("/buyer/cluster/stats/summary");

/**
 * The one bar under the top bar that says the control plane stopped answering, and the
 * monitor behind it. While the bar shows, failed background refreshes say nothing else.
 */
export default function ConnectionBar() {
  const queryClient = useQueryClient();
  const [monitor] = useState<ConnectionMonitor>(() =>
    createConnectionMonitor({
      probe,
      // Every page re-reads once; what was on screen stays until the answers arrive.
      onRestored: () => void queryClient.invalidateQueries(),
      lastAnsweredAt: lastAnswerTime(),
    }),
  );
  useEffect(() => {
    const stop = onReachability(monitor.hear);
    return () => {
      stop();
      monitor.dispose();
      resetConnection();
    };
  }, [monitor]);

  const state = useSyncExternalStore(monitor.subscribe, monitor.state);
  useEffect(() => {
    if (state.status !== "lost") {
      publishConnection({ status: state.status, staleData: false });
      return undefined;
    }
    const check = () =>
      publishConnection({ status: "lost", staleData: hasStaleFigures(queryClient.getQueryCache().getAll(), Date.now()) });
    check();
    const timer = setInterval(check, STALE_CHECK_MS);
    return () => clearInterval(timer);
  }, [state.status, queryClient]);

  if (state.status === "online") return null;
  if (state.status === "restored") {
    return (
      <div role="status" className="flex h-9 shrink-0 items-center border-b border-success-200 bg-success-50 px-6 text-sm text-success-700">
        已重新连接
      </div>
    );
  }
  return (
    <div
      role="alert"
      className="flex h-9 shrink-0 items-center justify-between gap-4 border-b border-warning-200 bg-warning-50 px-6 text-sm text-warning-800"
    >
      <span className="truncate">{connectionLostText(state.lastAnsweredAt)}</span>
      <Button size="sm" variant="flat" color="warning" className="h-7" onPress={monitor.retryNow}>
        立即重试
      </Button>
    </div>
  );
}
