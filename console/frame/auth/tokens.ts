// The console's token set and the identity derived from it.

export interface AuthTokens {
  accessToken: string;
  refreshToken: string;
  idToken: string;
  expiresAt: number;
  orgId: string;
  scopes: string[];
}

export type TokenClaims = Record<string, unknown>;

/** The middle part of a JWT as JSON, or null when it cannot be decoded. */
export function decodeTokenClaims(token: string | null | undefined): TokenClaims | null {
  if (!token) return null;
  const first = token.indexOf(".");
  if (first < 0) return null;
  const second = token.indexOf(".", first + 1);
  let payload = token.slice(first + 1, second < 0 ? undefined : second).replace(/-/g, "+").replace(/_/g, "/");
  while (payload.length % 4 !== 0) payload += "=";
  try {
    const binary = atob(payload);
    const bytes = Uint8Array.from(binary, (c) => c.charCodeAt(0));
    const claims: unknown = JSON.parse(new TextDecoder("utf-8", { fatal: true }).decode(bytes));
    return claims !== null && typeof claims === "object" && !Array.isArray(claims) ? (claims as TokenClaims) : null;
  } catch {
    return null;
  }
}

/** "sub:org" — two token sets with the same key are the same identity. */
export function deriveUserKey(accessToken: string | null | undefined, orgId: string | null | undefined): string {
  const sub = decodeTokenClaims(accessToken)?.["sub"];
  return `${typeof sub === "string" ? sub : sub === undefined || sub === null ? "" : String(sub)}:${orgId ?? ""}`;
}

/** The set's own scope list, else the access token's `scopes` or space-separated `scope`. */
export function grantedScopes(tokens: Pick<AuthTokens, "accessToken"> & { scopes?: unknown }): string[] {
  if (Array.isArray(tokens.scopes)) return tokens.scopes.filter((s): s is string => typeof s === "string");
  const claims = decodeTokenClaims(tokens.accessToken);
  if (!claims) return [];
  if (Array.isArray(claims["scopes"])) return claims["scopes"].filter((s): s is string => typeof s === "string");
  if (typeof claims["scope"] === "string") return claims["scope"].split(" ").filter((s) => s.length > 0);
  return [];
}

/** Server token response (snake case) as the server sends it for sign-in, refresh and exchanges. */
export interface TokenResponse {
  access_token?: string;
  refresh_token?: string;
  id_token?: string;
  expires_in?: number;
  expires_at?: number;
  org_id?: string;
  scopes?: string[];
  email?: string;
  enterprise_id?: string;
  /** The company's name, on sign-ins by ticket. */
  company_name?: string;
  message?: string;
}

export function tokensFromResponse(body: TokenResponse, now = Date.now()): AuthTokens {
  return {
    accessToken: body.access_token ?? "",
    refreshToken: body.refresh_token ?? "",
    idToken: body.id_token ?? "",
    expiresAt: now + Number(body.expires_in ?? 0) * 1000,
    orgId: body.org_id ?? "",
    scopes: Array.isArray(body.scopes) ? body.scopes : [],
  };
}
