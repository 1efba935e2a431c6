import { useEffect, useState } from "react";
import { API_BASE } from "../api/apiBase";

export const ENFORCEMENT_DEBOUNCE_MS = 600;

export interface SsoEnforcement {
  enforced: boolean;
  provider: string | null;
}

const NOT_ENFORCED: SsoEnforcement = { enforced: false, provider: null };

/** Whether the typed company signs in by SSO only; looked up once typing pauses. */
export function useSsoEnforcement(company: string): SsoEnforcement {
  const [state, setState] = useState<SsoEnforcement>(NOT_ENFORCED);
  const trimmed = company.trim();

  useEffect(() => {
    if (!trimmed) {
      setState(NOT_ENFORCED);
      return;
    }
    let current = true;
    const timer = window.setTimeout(async () => {
      try {
        const response = await fetch(`${API_BASE}/auth/sso/enforce-status?company=${encodeURIComponent(trimmed)}`, { credentials: "omit" });
        const body = response.ok ? ((await response.json()) as { enforced?: unknown; provider?: unknown }) : null;
        if (!current) return;
        setState(body?.enforced === true ? { enforced: true, provider: typeof body.provider === "string" ? body.provider : null } : NOT_ENFORCED);
      } catch {
        if (current) setState(NOT_ENFORCED);
      }
    }, ENFORCEMENT_DEBOUNCE_MS);
    return () => {
      current = false;
      window.clearTimeout(timer);
    };
  }, [trimmed]);

  return state;
}
