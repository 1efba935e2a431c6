import { lazy, Suspense, useSyncExternalStore } from "react";
import { ChunkBoundary } from "../app/ChunkBoundary";
import { onToastDemand, toastsWanted } from "./toast";

const ToastRegion = lazy(() => import("./toastRuntime").then((runtime) => ({ default: runtime.ToastRegion })));

/** The toast region, mounted once the first toast is asked for. */
export function DeferredToasts() {
  const wanted = useSyncExternalStore(onToastDemand, toastsWanted, () => false);
  if (!wanted) return null;
  // Without its code no toast can show; the failed toast itself has said so in the log.
  return (
    <ChunkBoundary fallback={() => null}>
      <Suspense fallback={null}>
        <ToastRegion />
      </Suspense>
    </ChunkBoundary>
  );
}
