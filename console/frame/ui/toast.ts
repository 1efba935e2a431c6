import { addToast } from "@heroui/react";
import type { ReactNode } from "react";

// The console's toasts (top right). Screens call these rather than the toolkit directly so
// that every toast looks the same.

const baseClasses = { base: "bg-[#FFFFFF] text-[#1A1A2E] border border-[#E5E8EB]", title: "text-[#1A1A2E]", description: "text-[#1A1A2E]" };

export function toastSuccess(title: string, description?: string): void {
  addToast({ title, description, color: "default", classNames: { ...baseClasses, icon: "text-[#D946EF] bg-[#FFFFFF]" } });
}

export function toastError(title: string, description?: string): void {
  addToast({ title, description, color: "danger", classNames: baseClasses });
}

/** A neutral toast; `icon` replaces the toolkit's default one (e.g. a warning sign on a partial success). */
export function toastInfo(title: string, description?: string, icon?: ReactNode): void {
  addToast({ title, description, color: "default", classNames: baseClasses, ...(icon ? { icon } : {}) });
}
