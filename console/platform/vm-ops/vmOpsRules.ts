import type { Tone } from "../../frame/ui";
import type { CertRefreshResult, LocalCert, OpsVm, VmHealth } from "./types";

const LOCAL_CERT_WARN_DAYS = 14;

/** Ids up to 11 characters whole, longer ones as their first 6, "…" and last 4. */
export function shortVmId(id: string): string {
  return id.length <= 11 ? id : `${id.slice(0, 6)}…${id.slice(-4)}`;
}

/** A tunnel domain by its first label. */
export function domainLabel(domain: string): string {
  return domain.split(".")[0]!;
}

export interface CertState {
  label: string;
  tone: Tone;
  /** True only for a certificate with more than the warning period left. */
  healthy: boolean;
}

/** The local certificate's chip; no answer at all counts as missing. */
export function localCertState(cert: LocalCert | undefined): CertState {
  if (!cert?.exists) return { label: "缺失", tone: "danger", healthy: false };
  if ((cert.daysUntilExpiry ?? 999) <= LOCAL_CERT_WARN_DAYS) return { label: "即将过期", tone: "warning", healthy: false };
  return { label: "健康", tone: "success", healthy: true };
}

/** The value of the "O=" component of a distinguished name, or "-". */
export function issuerOrganisation(issuer: string | null | undefined): string {
  const part = (issuer ?? "")
    .split(",")
    .map((p) => p.trim())
    .find((p) => p.startsWith("O="));
  return part ? part.slice(2) || "-" : "-";
}

export type CertCell =
  | { kind: "checking" }
  | { kind: "unchecked" }
  | { kind: "error"; error: string }
  | { kind: "none" }
  | { kind: "days"; days: number; tone: Tone; notAfter: string };

export function certDaysTone(days: number): Tone {
  if (days > 30) return "success";
  if (days > 7) return "warning";
  return "danger";
}

/** What a VM's certificate cell shows for its last health result. */
export function certCell(health: VmHealth | undefined, checking: boolean): CertCell {
  if (checking) return { kind: "checking" };
  if (!health) return { kind: "unchecked" };
  if (health.checkError) return { kind: "error", error: health.checkError };
  if (health.certDaysLeft == null) return { kind: "none" };
  const days = health.certDaysLeft;
  return { kind: "days", days, tone: certDaysTone(days), notAfter: health.certNotAfter ?? "" };
}

/** Checks and refreshes need the login password and an address to reach the machine. */
export function canOperate(vm: OpsVm): boolean {
  return vm.status !== "deleted" && vm.hasLoginPassword && Boolean(vm.publicIp);
}

/** The machines a full health check covers, in list order (destroyed ones are not left out). */
export function healthCheckTargets(vms: OpsVm[]): OpsVm[] {
  return vms.filter((vm) => vm.hasLoginPassword && Boolean(vm.publicIp));
}

/** Runs `work` over `items` in groups of `size`: a group in parallel, the next once it is done. */
export async function inBatches<T>(items: T[], size: number, work: (item: T) => Promise<unknown>): Promise<void> {
  for (let start = 0; start < items.length; start += size) {
    await Promise.all(items.slice(start, start + size).map(work));
  }
}

export function refreshFailureText(result: CertRefreshResult | undefined): string {
  return `刷新失败: ${result?.errorMessage || result?.stderr || "未知"}`;
}
