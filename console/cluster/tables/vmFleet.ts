// Owner types, machine states, deployment phases and cloud providers of the VM fleet, shared by
// the fleet view and the add-node dialog.
import type { Tone } from "../../frame/ui";
import type { VmRecord } from "../api/types";

const OWNER_TYPES = new Map<string, { label: string; tone: Tone }>(Object.entries({
  "cluster-node": { label: "集群节点", tone: "secondary" },
  user: { label: "员工 VM", tone: "default" },
  "shared-pool": { label: "共享池", tone: "default" },
  "legacy-eip": { label: "遗留 EIP", tone: "default" },
}));

/** Owner type label and colour; unknown types as they come, a missing one as "—". */
export function ownerTypeStyle(ownerType: string | undefined): { label: string; tone: Tone } {
  if (!ownerType) return { label: "—", tone: "default" };
  return OWNER_TYPES.get(ownerType) ?? { label: ownerType, tone: "default" };
}

const VM_STATUS_TONES = new Map<string, Tone>([
  ["running", "success"],
  ["active", "success"],
  ["creating", "warning"],
  ["error", "danger"],
  ["quarantine", "danger"],
]);

/** Machine states are shown as their key; only the colour depends on it. */
export const vmStatusTone = (status: string): Tone => VM_STATUS_TONES.get(status) ?? "default";

export interface PhaseStyle {
  label: string;
  tone: Tone;
  pulsing: boolean;
}

const PHASES = new Map<string, PhaseStyle>(Object.entries({
  creating: { label: "创建中", tone: "warning", pulsing: true },
  "cloud-init": { label: "部署中", tone: "warning", pulsing: true },
  enrolling: { label: "部署中", tone: "warning", pulsing: true },
  "agent-ready": { label: "agent 就绪", tone: "warning", pulsing: false },
  "cert-ready": { label: "证书就绪", tone: "warning", pulsing: false },
  ready: { label: "就绪", tone: "success", pulsing: false },
  error: { label: "失败", tone: "danger", pulsing: false },
  "enroll-timeout": { label: "部署超时", tone: "danger", pulsing: false },
} satisfies Record<string, PhaseStyle>));

export const provisionPhaseStyle = (phase: string): PhaseStyle =>
  PHASES.get(phase) ?? { label: phase, tone: "default", pulsing: false };

/** A running machine that is not a node yet can be turned into one. */
export const isEnrollable = (vm: Pick<VmRecord, "status" | "ownerType">): boolean =>
  (vm.status === "running" || vm.status === "active") && vm.ownerType !== "cluster-node";

export interface ProviderStyle {
  label: string;
  regionExample: string;
  specExample: string;
}

const PROVIDERS = new Map<string, ProviderStyle>(Object.entries({
  aliyun: { label: "阿里云", regionExample: "如 cn-hangzhou", specExample: "如 ecs.e-c1m2.large" },
  aws: { label: "AWS", regionExample: "如 us-west-2", specExample: "如 t3.large" },
  tencent: { label: "腾讯云", regionExample: "如 ap-guangzhou", specExample: "如 S5.MEDIUM4" },
  huawei: { label: "华为云", regionExample: "如 cn-north-4", specExample: "如 c7.large.2" },
  azure: { label: "Azure", regionExample: "如 eastus", specExample: "如 Standard_B2s" },
  google: { label: "GCP", regionExample: "如 us-central1", specExample: "如 e2-medium" },
  volcengine: { label: "火山引擎", regionExample: "如 cn-beijing", specExample: "如 ecs.g3i.large" },
  mock: { label: "Mock", regionExample: "mock-region", specExample: "mock-spec" },
} satisfies Record<string, ProviderStyle>));

/** A provider the console does not know keeps its key as label and has no examples. */
export const providerStyle = (provider: string): ProviderStyle | undefined => PROVIDERS.get(provider);
export const providerLabel = (provider: string): string => PROVIDERS.get(provider)?.label ?? provider;
