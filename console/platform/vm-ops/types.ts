export interface OpsVm {
  id: string;
  enterpriseId: string;
  enterpriseName?: string | null;
  provider: string;
  region: string;
  publicIp?: string | null;
  eipIp?: string | null;
  proxyDomain?: string | null;
  status: string;
  hasLoginPassword: boolean;
}

export interface OpsVmList {
  vms?: OpsVm[];
  scope?: string;
}

export interface LocalCert {
  exists: boolean;
  daysUntilExpiry?: number | null;
  subject?: string | null;
  notAfter?: string | null;
  issuer?: string | null;
  warning?: string | null;
}

export interface VmHealth {
  checkError?: string | null;
  certDaysLeft?: number | null;
  certNotAfter?: string | null;
}

export interface CertRefreshResult {
  success: boolean;
  errorMessage?: string | null;
  stderr?: string | null;
}

export interface RotationResult {
  success?: unknown[];
  failed?: unknown[];
}

export type VmAction = "health" | "refresh";
export type ScreenAction = "health-all" | "rotate";
