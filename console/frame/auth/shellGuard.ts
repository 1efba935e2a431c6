import { isShellAvailable } from "../shell/shellBridge";
import { readShellRecord, shellChainIdle, type ShellSessionRecord } from "./shellCommands";
import { clearLocalSession, currentUserKey, type SessionWriteGuard } from "./sessionStore";
import { deriveUserKey } from "./tokens";

export const SESSION_CHANGED = "session changed";

/** Guard expecting an empty store. */
export const EMPTY_STORE_GUARD: SessionWriteGuard = { accessToken: null, refreshToken: null, userKey: null, updatedAt: null };

export function recordUserKey(record: ShellSessionRecord): string {
  return deriveUserKey(record.accessToken ?? null, record.orgId ?? null);
}

export function guardFromRecord(record: ShellSessionRecord | null): SessionWriteGuard {
  if (!record) return EMPTY_STORE_GUARD;
  return {
    accessToken: record.accessToken ?? null,
    refreshToken: record.refreshToken ?? null,
    userKey: record.userKey ?? (record.accessToken ? recordUserKey(record) : null),
    updatedAt: record.updatedAt ?? null,
  };
}

/**
 * Reads the store after the console's own queued writes and returns what a guarded write
 * must expect. A signed-out store, or another identity when none may be taken, fails with
 * "session changed" (and, unless identity change is allowed, clears the page session).
 */
export async function readShellGuard(allowIdentityChange = false): Promise<SessionWriteGuard | undefined> {
  if (!isShellAvailable()) return undefined;
  await shellChainIdle();
  const record = await readShellRecord();
  if (record === undefined) return undefined;
  const pageKey = currentUserKey();
  const foreign =
    !allowIdentityChange && record !== null && Boolean(record.accessToken) && Boolean(pageKey) && recordUserKey(record) !== pageKey;
  if (record?.loggedOut || foreign) {
    if (!allowIdentityChange) clearLocalSession();
    throw new Error(SESSION_CHANGED);
  }
  return guardFromRecord(record);
}
