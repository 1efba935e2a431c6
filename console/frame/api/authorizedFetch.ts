import { mayCarryBearer } from "../addresses/addressRules";
import { currentAccessToken, currentOrgId } from "../auth/sessionStore";
import { API_BASE } from "./apiBase";
import { watchedFetch } from "./reachability";

export interface AuthorizedFetchOptions {
  baseUrl?: string;
}

/** A bare fetch with the bearer token and organisation; the caller reads the status. */
export function authorizedFetch(path: string, init: RequestInit = {}, session: AuthorizedFetchOptions = {}): Promise<Response> {
  const base = session.baseUrl ?? API_BASE;
  const url = path.startsWith("http") ? path : `${base}${path.startsWith("/") ? "" : "/"}${path}`;
  const headers = new Headers(init.headers);
  // An absolute address reaches the identity headers only when it is the control plane's own.
  if (mayCarryBearer(url, base)) {
    const token = currentAccessToken();
    const orgId = currentOrgId();
    if (token) headers.set("Authorization", `Bearer ${token}`);
    if (orgId) headers.set("X-Enterprise-Id", orgId);
  }
  return watchedFetch(url, { ...init, headers, credentials: "include" });
}
