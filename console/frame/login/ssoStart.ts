import { readItem, removeItem, StorageKeys, writeItem } from "../auth/storage";

// A sign-in result link can be opened by anyone (a web page, a mail, another program's deep
// link). A result counts as the operator's own only when this window started the SSO sign-in:
// the start keeps a random nonce in session storage, the provider hands it back with the
// result as `state`, and only a result carrying it back within ten minutes is taken without
// asking.

const RESULT_WINDOW_MS = 10 * 60_000;

interface SsoStart {
  provider: string;
  nonce: string;
  startedAt: number;
}

// Tickets already taken as requested in this page: the shell may deliver the same result
// again after the sign-in has rebuilt the console, and that repeat is no stranger's.
const requestedTickets = new Set<string>();

function newNonce(): string {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

/** Notes that the operator started an SSO sign-in with `provider`; answers the nonce to send as `state`. */
export function rememberSsoStart(provider: string, now = Date.now()): string {
  const nonce = newNonce();
  writeItem("session", StorageKeys.ssoStarted, JSON.stringify({ provider, nonce, startedAt: now } satisfies SsoStart));
  return nonce;
}

function readSsoStart(): SsoStart | null {
  const raw = readItem("session", StorageKeys.ssoStarted);
  if (!raw) return null;
  try {
    const start = JSON.parse(raw) as Partial<SsoStart> | null;
    return typeof start?.provider === "string" && typeof start.nonce === "string" && typeof start.startedAt === "number"
      ? (start as SsoStart)
      : null;
  } catch {
    return null;
  }
}

/**
 * Whether the result carrying `ticket` and `state` answers the sign-in this window started
 * within the last ten minutes. The start is used up by the result that matches it, so one
 * start vouches for one result; a result that does not match leaves it for the real one.
 */
export function isRequestedSsoResult(ticket: string, state: string, now = Date.now()): boolean {
  if (requestedTickets.has(ticket)) return true;
  const start = readSsoStart();
  if (!start || !state || start.nonce !== state) return false;
  removeItem("session", StorageKeys.ssoStarted);
  const requested = now >= start.startedAt && now - start.startedAt <= RESULT_WINDOW_MS;
  if (requested) requestedTickets.add(ticket);
  return requested;
}

/** Records that the operator chose to take the result carrying `ticket`. */
export function acceptSsoResult(ticket: string): void {
  requestedTickets.add(ticket);
}
