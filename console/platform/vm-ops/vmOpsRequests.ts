import type { BuyerApiClient } from "../../frame/api";
import type { CertRefreshResult, LocalCert, OpsVmList, RotationResult, VmHealth } from "./types";

// Ids go into the check and refresh paths as they are; only the record deletion encodes them.
const VMS = "/platform/vm-ops/vms";

/** The result of a request that must not disturb the screen when it fails: nothing. */
export async function quietly<T>(request: Promise<T>): Promise<T | undefined> {
  try {
    return await request;
  } catch {
    return undefined;
  }
}

export function vmOpsRequests(api: BuyerApiClient) {
  return {
    listVms: () => api.get<OpsVmList | undefined>(VMS),
    localCert: () => api.get<LocalCert | undefined>("/platform/vm-ops/local-cert"),
    checkHealth: (id: string) => quietly(api.get<VmHealth | undefined>(`${VMS}/${id}/health`)),
    refreshCert: (id: string) => quietly(api.post<CertRefreshResult | undefined>(`${VMS}/${id}/refresh-cert`, {})),
    rotateCerts: (platformWide: boolean) =>
      quietly(api.post<RotationResult | undefined>(`/platform/vm-ops/rotate-certs${platformWide ? "?scope=platform" : ""}`, {})),
    deleteRecord: (id: string) => api.delete<void>(`${VMS}/${encodeURIComponent(id)}/record`),
  };
}
