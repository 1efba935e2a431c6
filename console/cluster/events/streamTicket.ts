import { authorizedFetch } from "../../frame/api";
import { freshAccessToken } from "../../frame/auth/refreshSchedule";

/**
 * A single-use ticket that opens the event stream once, asked for with the bearer token so
 * that no token travels in the stream's address; nothing when signed out or refused. A
 * control plane that fails or is busy throws, so that the stream asks again later.
 */
export async function requestStreamTicket(baseUrl: string): Promise<string | null> {
  if (!(await freshAccessToken())) return null;
  const response = await authorizedFetch("/buyer/cluster/events/ticket", { method: "POST" }, { baseUrl });
  if (response.status >= 500 || response.status === 429) {
    throw new Error(`stream ticket: HTTP ${response.status}`);
  }
  if (!response.ok) return null;
  const body = (await response.json().catch(() => null)) as { ticket?: unknown } | null;
  return typeof body?.ticket === "string" && body.ticket ? body.ticket : null;
}
