import { AlertTriangle, CheckCircle2, Info, type LucideIcon, Zap } from "lucide-react";
import type { Tone } from "../../frame/ui";

export interface NotificationType {
  key: string;
  label: string;
  tone: Tone;
  Icon: LucideIcon;
}

export const notificationTypes: NotificationType[] = [
  { key: "risk_alert", label: "风险告警", tone: "danger", Icon: AlertTriangle },
  { key: "vm_event", label: "VM 事件", tone: "primary", Icon: Zap },
  { key: "system", label: "系统", tone: "default", Icon: Info },
  { key: "task_completed", label: "任务完成", tone: "success", Icon: CheckCircle2 },
];

const SYSTEM = notificationTypes[2]!;

/** The type entry of a notification; no type or an unknown one reads as "系统". */
export function notificationTypeOf(key: string | undefined | null): NotificationType {
  return notificationTypes.find((type) => type.key === key) ?? SYSTEM;
}

// Icon boxes: the colour at 15 % behind the colour itself; neutral for the default tone.
// Written out in full so that the style sheet generator finds them.
export const typeIconBox: Record<Tone, string> = {
  default: "bg-default-100 text-default-500",
  primary: "bg-primary/15 text-primary",
  secondary: "bg-secondary/15 text-secondary",
  success: "bg-success/15 text-success",
  warning: "bg-warning/15 text-warning",
  danger: "bg-danger/15 text-danger",
};
