import { authorizedFetch } from "../api/authorizedFetch";
import { APP_NOT_AUTHORISED } from "../auth/productScopes";

export const ACCESS_TIMEOUT_MS = 10_000;
export const ACCESS_TIMEOUT = "应用授权验证超时，请重试。";
export const ACCESS_UNAVAILABLE = "暂时无法验证应用授权，请重试。";
export const ACCESS_INVALID = "应用授权验证失败，请重试。";

export type AccessOutcome = { allowed: true } | { allowed: false; error: string };

/** Asks the control plane whether the signed-in account may use this application. */
export async function checkApplicationAccess(productId: string, signal: AbortSignal): Promise<AccessOutcome> {
  const response = await authorizedFetch(`/platform/products/${encodeURIComponent(productId)}/access`, { signal });
  if (response.status === 403) return { allowed: false, error: APP_NOT_AUTHORISED };
  if (!response.ok) return { allowed: false, error: ACCESS_UNAVAILABLE };
  let body: unknown = null;
  try {
    body = await response.json();
  } catch {
    // An unreadable answer is no authorisation.
  }
  const answer = (body ?? {}) as { productId?: unknown; authorized?: unknown };
  if (answer.productId !== productId || answer.authorized !== true) return { allowed: false, error: ACCESS_INVALID };
  return { allowed: true };
}
