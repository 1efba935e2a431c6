import { currentAccessToken, currentOrgId } from "../auth/sessionStore";
import { API_BASE } from "./apiBase";
import { watchedFetch } from "./reachability";

/** The error a failed answer stands for: the server's `message`, or "HTTP {status} on {path}". */
export async function answerError(response: Response, path: string): Promise<Error> {
  let body: { message?: unknown } = {};
  try {
    body = ((await response.json()) as { message?: unknown } | null) ?? {};
  } catch {
    // An HTML or empty error page: fall back to the status line below.
  }
  return new Error(typeof body.message === "string" && body.message ? body.message : `HTTP ${response.status} on ${path}`);
}

/**
 * One request to the control plane for the cluster views. Resolves with the decoded JSON
 * body; a failed status rejects with the server's `message` or "HTTP {status} on {path}".
 */
export async function clusterRequest<T = unknown>(path: string, options: RequestInit = {}): Promise<T> {
  const headers = new Headers({ "Content-Type": "application/json" });
  new Headers(options.headers).forEach((value, name) => headers.set(name, value));
  const token = currentAccessToken();
  const orgId = currentOrgId();
  if (token) headers.set("Authorization", `Bearer ${token}`);
  if (orgId) headers.set("x-enterprise-id", orgId);

  const response = await watchedFetch(`${API_BASE}${path}`, { ...options, headers, credentials: "include" });
  if (!response.ok) throw await answerError(response, path);
  return (await response.json()) as T;
}
