import type { AuthTokens } from "./tokens";

// Sign-in simulation for working on the console without a control plane. Off unless the
// build sets VITE_TARVEL_DEV_AUTH=true (or, outside a browser, TARVEL_DEV_AUTH=true).

export function isDevAuthEnabled(): boolean {
  const fromBuild = (import.meta.env.VITE_TARVEL_DEV_AUTH as string | undefined) === "true";
  if (typeof window !== "undefined") return fromBuild;
  return fromBuild || (typeof process !== "undefined" && process.env["TARVEL_DEV_AUTH"] === "true");
}

export const DEV_SIGN_IN_DELAY_MS = 800;
const DEV_SESSION_LIFETIME_MS = 86_400_000;
export const DEV_ORG_ID = "dev-org";

function base64Url(value: object): string {
  const bytes = new TextEncoder().encode(JSON.stringify(value));
  return btoa(String.fromCharCode(...bytes)).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
}

export function devPlaceholderTokens(orgId = DEV_ORG_ID, now = Date.now()): AuthTokens {
  const scopes = ["platform:admin", "buyer:cluster:read", "buyer:cluster:manage", "buyer:trigger:read", "shared:vm-ops:manage"];
  const claims = { sub: "dev-operator", username: "dev", org: orgId, scopes };
  return {
    accessToken: `${base64Url({ alg: "none", typ: "JWT" })}.${base64Url(claims)}.dev`,
    refreshToken: "dev-refresh-token",
    idToken: "",
    expiresAt: now + DEV_SESSION_LIFETIME_MS,
    orgId,
    scopes,
  };
}
