import { authorizedFetch } from "../../frame/api";
import { freshAccessToken } from "../../frame/auth/refreshSchedule";

/**
 * A single-use ticket that opens the event stream once, asked for with the bearer token so
 * that no token travels in the stream's address; nothing when signed out or refused.
 */
export async function requestStreamTicket(baseUrl: string): Promise<string | null> {
  if (!(await freshAccessToken())) return null;
  const response = await authorizedFetch("/buyer/cluster/events/ticket", { method: "POST" }, { baseUrl });
  if (!response.ok) return null;
  const body = (await response.json().catch(() => null)) as { ticket?: unknown } | null;
  return typeof body?.ticket === "string" && body.ticket ? body.ticket : null;
}
