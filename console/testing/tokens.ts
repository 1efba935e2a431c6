import type { AuthTokens } from "../frame/auth/tokens";

const base64Url = (value: object) =>
  btoa(String.fromCharCode(...new TextEncoder().encode(JSON.stringify(value))))
    .replace(/\+/g, "-")
    .replace(/\//g, "_")
    .replace(/=+$/, "");

/** An unsigned JWT carrying the given claims. */
export function makeJwt(claims: Record<string, unknown>): string {
  return `${base64Url({ alg: "HS256", typ: "JWT" })}.${base64Url(claims)}.sig`;
}

let serial = 0;

/** A token set for user `sub` in organisation `orgId`, valid for `ttlMs`. */
export function makeTokens(sub: string, orgId: string, ttlMs = 15 * 60_000, scopes = ["buyer:cluster:read"]): AuthTokens {
  serial += 1;
  return {
    accessToken: makeJwt({ sub, org: orgId, scopes, n: serial }),
    refreshToken: `rt-${sub}-${serial}`,
    idToken: "",
    expiresAt: Date.now() + ttlMs,
    orgId,
    scopes,
  };
}

/** What the server answers to sign-in and refresh. */
export function tokenResponse(tokens: AuthTokens, expiresInSeconds = 900) {
  return {
    access_token: tokens.accessToken,
    refresh_token: tokens.refreshToken,
    expires_in: expiresInSeconds,
    org_id: tokens.orgId,
    scopes: tokens.scopes,
  };
}
