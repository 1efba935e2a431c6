import { Chip } from "@heroui/react";
import { ShieldAlert, ShieldCheck } from "lucide-react";
import type { LocalCert } from "./types";
import { issuerOrganisation, localCertState } from "./vmOpsRules";

/** The wildcard certificate held locally and pushed to every VM. */
export function LocalCertBar({ cert }: { cert: LocalCert | undefined }) {
  const state = localCertState(cert);
  const Icon = state.healthy ? ShieldCheck : ShieldAlert;
  return (
    <section
      aria-label="本地证书"
      className="mb-4 flex flex-wrap items-center gap-x-4 gap-y-2 rounded-xl border border-divider bg-content1 px-4 py-3 text-sm"
    >
      <Icon className={`size-5 shrink-0 ${state.healthy ? "text-success" : "text-warning"}`} aria-hidden />
      <span className="font-medium text-foreground">本地 LE 通配符证书</span>
      <Chip size="sm" variant="flat" color={state.tone}>
        {state.label}
      </Chip>
      {cert ? (
        <>
          <span className="font-mono text-xs text-default-600">{cert.subject?.replace(/^CN=/, "") || "-"}</span>
          <span className="text-xs text-default-500">
            {`到期 ${cert.notAfter || "-"}(${cert.daysUntilExpiry ?? "?"} 天)`}
          </span>
          <span className="text-xs text-default-500">{`Issuer: ${issuerOrganisation(cert.issuer)}`}</span>
          {cert.warning ? <span className="text-xs text-warning">{`⚠ ${cert.warning}`}</span> : null}
        </>
      ) : null}
      <span className="ml-auto text-xs text-default-400">launchd 每周一 03:00 自动 renew,续期后自动推到所有 VM</span>
    </section>
  );
}
