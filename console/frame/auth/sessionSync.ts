import { sessionApiBase } from "../api/apiBase";
import { isShellAvailable } from "../shell/shellBridge";
import { postAuth, readJsonOrNull } from "./authRequest";
import { devPlaceholderTokens, isDevAuthEnabled } from "./devSwitch";
import { readShellRecord, shellChainIdle, type ShellSessionRecord } from "./shellCommands";
import { sessionGeneration } from "./sessionGeneration";
import { EMPTY_STORE_GUARD, readShellGuard, recordUserKey } from "./shellGuard";
import {
  clearLocalSession,
  currentUserKey,
  hasValidSession,
  readStoredTokens,
  storedDisplayName,
  storeTokens,
  writeShellSession,
} from "./sessionStore";
import { isStorageUsable, readItem, removeItem, StorageKeys } from "./storage";
import type { AuthTokens, TokenResponse } from "./tokens";

// Keeping the page's session in step with the shell's store and the server: refresh,
// adoption of a newer set written by another window or tool, and the reconciling restore.

export const REFRESH_STALE_REQUEST = "会话已变更，忽略旧续期请求";
export const REFRESH_STALE_RESPONSE = "会话已变更，忽略旧续期响应";
export const REFRESH_EXPIRED = "会话已过期，请重新登录";
export const refreshFailedText = (status: number) => `会话续期暂时失败（HTTP ${status}），请稍后重试`;

/** An adopted set is used as is while it has at least this long to live. */
const ADOPT_FRESH_MS = 30_000;
const DEFAULT_DISPLAY_NAME = "用户";

const inFlightRefreshes = new Map<string, Promise<AuthTokens>>();

function asTokens(record: ShellSessionRecord, idToken: string): AuthTokens {
  return { ...(record as unknown as AuthTokens), idToken };
}

/** Takes over a newer set of the same identity and organisation from the shell's store. */
export async function adoptShellSession(orgId: string | null | undefined): Promise<AuthTokens | null> {
  if (!isShellAvailable() || !currentUserKey() || !orgId) return null;
  const generation = sessionGeneration();
  const stored = readStoredTokens();
  let record: ShellSessionRecord | null | undefined;
  try {
    record = await readShellRecord();
  } catch {
    return null;
  }
  if (generation !== sessionGeneration() || !record) return null;
  if (!record.refreshToken || !record.accessToken) return null;
  if (recordUserKey(record) !== currentUserKey() || record.orgId !== orgId) return null;
  if ((record.expiresAt ?? 0) < (stored?.expiresAt ?? 0) || record.refreshToken === stored?.refreshToken) return null;
  const tokens = asTokens(record, record.idToken || stored?.idToken || "");
  storeTokens(tokens, storedDisplayName() ?? DEFAULT_DISPLAY_NAME, false);
  return tokens;
}

/** Refreshes the token set; concurrent calls for the same session share one request. */
export function refreshSession(orgId?: string, base?: string): Promise<AuthTokens> {
  const stored = readStoredTokens();
  const refreshToken = stored?.refreshToken || readItem("local", StorageKeys.refreshToken) || "";
  const organisation = orgId || stored?.orgId || readItem("local", StorageKeys.orgId) || "";
  const apiBase = sessionApiBase(base);
  const key = JSON.stringify([apiBase, organisation, refreshToken, sessionGeneration()]);
  const running = inFlightRefreshes.get(key);
  if (running) return running;
  const flight = runRefresh(organisation, refreshToken, apiBase).finally(() => inFlightRefreshes.delete(key));
  inFlightRefreshes.set(key, flight);
  return flight;
}

async function runRefresh(organisation: string, initialRefreshToken: string, base: string): Promise<AuthTokens> {
  if (isDevAuthEnabled()) return readStoredTokens() ?? devPlaceholderTokens(organisation || undefined);
  let refreshToken = initialRefreshToken;
  const shell = isShellAvailable();
  if (shell) {
    const before = sessionGeneration();
    const adopted = await adoptShellSession(organisation);
    if (adopted && adopted.expiresAt > Date.now() + ADOPT_FRESH_MS) return adopted;
    if (adopted) refreshToken = adopted.refreshToken;
    else if (before !== sessionGeneration()) throw new Error(REFRESH_STALE_REQUEST);
  }

  const generation = sessionGeneration();
  const guard = shell ? await readShellGuard(false) : undefined;
  if (generation !== sessionGeneration()) throw new Error(REFRESH_STALE_REQUEST);
  const remembered = readStoredTokens();

  const response = await postAuth(
    "/auth/refresh",
    { organizationId: organisation, ...(refreshToken ? { refreshToken } : {}) },
    base,
  );
  if (response.status === 401 && generation === sessionGeneration()) {
    const adopted = await adoptShellSession(organisation);
    if (adopted) return adopted.expiresAt > Date.now() + ADOPT_FRESH_MS ? adopted : refreshSession(organisation, base);
    if (generation !== sessionGeneration()) throw new Error(REFRESH_STALE_RESPONSE);
    clearLocalSession();
    removeItem("local", StorageKeys.refreshToken);
    throw new Error(REFRESH_EXPIRED);
  }
  if (!response.ok) throw new Error(refreshFailedText(response.status));
  const body = (await readJsonOrNull<TokenResponse>(response)) ?? {};
  if (generation !== sessionGeneration()) throw new Error(REFRESH_STALE_RESPONSE);

  const next: AuthTokens = {
    accessToken: body.access_token ?? "",
    refreshToken: body.refresh_token || refreshToken || "",
    idToken: body.id_token || remembered?.idToken || "",
    expiresAt: Date.now() + Number(body.expires_in ?? 0) * 1000,
    orgId: body.org_id || organisation || "",
    scopes: Array.isArray(body.scopes) ? body.scopes : (remembered?.scopes ?? []),
  };
  try {
    await writeShellSession(next, guard);
  } catch (error) {
    if (String((error as Error).message).includes("session changed") && generation === sessionGeneration()) {
      await restoreSession();
    }
    throw error;
  }
  if (generation !== sessionGeneration()) throw new Error(REFRESH_STALE_RESPONSE);
  storeTokens(next, storedDisplayName() ?? DEFAULT_DISPLAY_NAME, false);
  return next;
}

function sameSet(stored: AuthTokens | null, record: ShellSessionRecord): boolean {
  return (
    stored !== null &&
    stored.accessToken === record.accessToken &&
    stored.refreshToken === record.refreshToken &&
    stored.orgId === record.orgId &&
    stored.expiresAt === record.expiresAt &&
    (stored.idToken ?? "") === (record.idToken ?? "") &&
    JSON.stringify(stored.scopes) === JSON.stringify(record.scopes)
  );
}

/** Reconciles the page with the shell's store; resolves with whether the page is signed in. */
export async function restoreSession(): Promise<boolean> {
  const generation = sessionGeneration();
  if (isShellAvailable()) {
    try {
      await shellChainIdle();
      const record = await readShellRecord();
      if (generation !== sessionGeneration()) return hasValidSession();
      if (record?.loggedOut) {
        clearLocalSession();
        return false;
      }
      if (record === null && hasValidSession()) {
        const tokens = readStoredTokens();
        // Another tool emptied the store without a sign-out mark: put this session back,
        // but only into a store that is still empty.
        if (tokens) await writeShellSession(tokens, EMPTY_STORE_GUARD).catch(() => undefined);
        return true;
      }
      if (
        record &&
        record.accessToken &&
        record.refreshToken &&
        record.orgId &&
        typeof record.expiresAt === "number" &&
        Number.isFinite(record.expiresAt)
      ) {
        if (!sameSet(readStoredTokens(), record)) {
          if (currentUserKey() !== recordUserKey(record)) clearLocalSession();
          storeTokens(asTokens(record, record.idToken || ""), undefined, false);
        }
        if (hasValidSession()) return true;
      }
    } catch {
      // An unreadable store does not block the page; carry on with page storage.
    }
  }
  if (generation !== sessionGeneration() && !readStoredTokens()) return false;
  if (hasValidSession()) return true;
  if (!isStorageUsable("local") || !readItem("local", StorageKeys.refreshToken)) return false;
  try {
    await refreshSession();
    return true;
  } catch {
    return false;
  }
}
