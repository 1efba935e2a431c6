import { readItem, removeItem, StorageKeys, writeItem } from "../auth/storage";

// A sign-in result link can be opened by anyone (a web page, a mail). A result counts as the
// operator's own only when this page started an SSO sign-in shortly before; any other result
// must not silently replace the identity that is signed in.

const RESULT_WINDOW_MS = 10 * 60_000;

interface SsoStart {
  provider: string;
  startedAt: number;
}

// Tickets already taken as requested in this page: the shell may deliver the same result
// again after the sign-in has rebuilt the console, and that repeat is no stranger's.
const requestedTickets = new Set<string>();

/** Notes that the operator started an SSO sign-in with `provider` (kept for this window session). */
export function rememberSsoStart(provider: string, now = Date.now()): void {
  writeItem("session", StorageKeys.ssoStarted, JSON.stringify({ provider, startedAt: now } satisfies SsoStart));
}

function takeSsoStart(): SsoStart | null {
  const raw = readItem("session", StorageKeys.ssoStarted);
  removeItem("session", StorageKeys.ssoStarted);
  if (!raw) return null;
  try {
    const start = JSON.parse(raw) as Partial<SsoStart> | null;
    return typeof start?.provider === "string" && typeof start.startedAt === "number" ? (start as SsoStart) : null;
  } catch {
    return null;
  }
}

/**
 * Whether the result carrying `ticket` answers a sign-in started in this page within the last
 * ten minutes. The start is used up by the first result that asks, so one start vouches for
 * one result.
 */
export function isRequestedSsoResult(ticket: string, now = Date.now()): boolean {
  if (requestedTickets.has(ticket)) return true;
  const start = takeSsoStart();
  const requested = start !== null && now >= start.startedAt && now - start.startedAt <= RESULT_WINDOW_MS;
  if (requested) requestedTickets.add(ticket);
  return requested;
}

/** Records that the operator chose to take the result carrying `ticket`. */
export function acceptSsoResult(ticket: string): void {
  requestedTickets.add(ticket);
}
