import type { addToast } from "@heroui/react";
import type { ReactNode } from "react";

// The console's toasts (top right). Screens call these rather than the toolkit directly so
// that every toast looks the same. The toolkit's toast code and its animation features are
// fetched with the first toast, so no screen pays for them before it needs one.

type ToastRequest = Parameters<typeof addToast>[0];

const baseClasses = { base: "bg-[#FFFFFF] text-[#1A1A2E] border border-[#E5E8EB]", title: "text-[#1A1A2E]", description: "text-[#1A1A2E]" };

let wanted = false;
const demandListeners = new Set<() => void>();

/** True once a toast was asked for: from then on the toast region stays mounted. */
export const toastsWanted = (): boolean => wanted;

export function onToastDemand(listener: () => void): () => void {
  demandListeners.add(listener);
  return () => demandListeners.delete(listener);
}

const loadToastRuntime = () => import("./toastRuntime");

function show(request: ToastRequest): void {
  if (!wanted) {
    wanted = true;
    for (const listener of demandListeners) listener();
  }
  loadToastRuntime().then(
    (runtime) => runtime.enqueueToast(request),
    (error: unknown) => console.warn("[console] toast could not be shown:", request.title, error),
  );
}

export interface ToastOptions {
  /** How long the toast stays, in milliseconds; the toolkit's default when absent. */
  timeout?: number;
}

export function toastSuccess(title: string, description?: string, options: ToastOptions = {}): void {
  show({ title, description, ...options, color: "default", classNames: { ...baseClasses, icon: "text-[#D946EF] bg-[#FFFFFF]" } });
}

export function toastError(title: string, description?: string, options: ToastOptions = {}): void {
  show({ title, description, ...options, color: "danger", classNames: baseClasses });
}

export function toastWarning(title: string, description?: string, options: ToastOptions = {}): void {
  show({ title, description, ...options, color: "warning", classNames: baseClasses });
}

/** A neutral toast; `icon` replaces the toolkit's default one (e.g. a warning sign on a partial success). */
export function toastInfo(title: string, description?: string, icon?: ReactNode): void {
  show({ title, description, color: "default", classNames: baseClasses, ...(icon ? { icon } : {}) });
}
