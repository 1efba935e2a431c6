import { queueShellCommand } from "./shellCommands";
import { bumpSessionGeneration } from "./sessionGeneration";
import { readItem, removeItem, StorageKeys, writeItem } from "./storage";
import { decodeTokenClaims, deriveUserKey, grantedScopes, type AuthTokens, type TokenClaims } from "./tokens";

// The page's session: the token set in page storage, the listeners told about changes and
// the read accessors every request helper uses.

/** A set is still served as bearer this long past its expiry (clock skew, in-flight refresh). */
const EXPIRED_GRACE_MS = 30_000;

export interface SessionWriteGuard {
  accessToken: string | null;
  refreshToken: string | null;
  userKey: string | null;
  updatedAt: number | null;
}

type TokenListener = (tokens: AuthTokens | null) => void;
type UserListener = (next: string | null, previous: string | null) => void;

const tokenListeners = new Set<TokenListener>();
const userListeners = new Set<UserListener>();
// Seeded from the set already in the window (a reload), so that the first refresh after a
// reload is not mistaken for a change of identity that would rebuild the console.
let announcedIdentity: string | null = identityOf(readStoredTokens());

export function onTokensChanged(listener: TokenListener): () => void {
  tokenListeners.add(listener);
  return () => tokenListeners.delete(listener);
}

export function onUserChanged(listener: UserListener): () => void {
  userListeners.add(listener);
  return () => userListeners.delete(listener);
}

function identityOf(tokens: AuthTokens | null): string | null {
  if (!tokens?.accessToken) return null;
  const sub = decodeTokenClaims(tokens.accessToken)?.["sub"];
  return `${sub === undefined || sub === null ? "" : String(sub)}:${tokens.orgId ?? ""}`;
}

export function announce(tokens: AuthTokens | null): void {
  for (const listener of [...tokenListeners]) {
    try {
      listener(tokens);
    } catch (error) {
      console.warn("[auth] onTokensChanged handler error:", error);
    }
  }
  const identity = identityOf(tokens);
  if (identity === announcedIdentity) return;
  const previous = announcedIdentity;
  announcedIdentity = identity;
  for (const listener of [...userListeners]) {
    try {
      listener(identity, previous);
    } catch (error) {
      console.warn("[auth] onUserChanged handler error:", error);
    }
  }
}

export function readStoredTokens(): AuthTokens | null {
  const raw = readItem("session", StorageKeys.tokens);
  if (!raw) return null;
  try {
    const parsed: unknown = JSON.parse(raw);
    return parsed !== null && typeof parsed === "object" ? (parsed as AuthTokens) : null;
  } catch {
    return null;
  }
}

export function currentTokens(now = Date.now()): AuthTokens | null {
  const tokens = readStoredTokens();
  if (!tokens || !(tokens.expiresAt > now - EXPIRED_GRACE_MS)) return null;
  return tokens;
}

export function hasValidSession(now = Date.now()): boolean {
  const tokens = currentTokens(now);
  return tokens !== null && tokens.expiresAt > now;
}

export function currentAccessToken(): string | null {
  return currentTokens()?.accessToken || null;
}

export function currentOrgId(): string | null {
  return currentTokens()?.orgId || null;
}

/** The page's current user key: the stored set's, else the one remembered in local storage. */
export function currentUserKey(): string | null {
  const tokens = readStoredTokens();
  if (tokens) return deriveUserKey(tokens.accessToken, tokens.orgId);
  return readItem("local", StorageKeys.userKey);
}

export function currentScopes(): string[] {
  const tokens = readStoredTokens();
  return tokens ? grantedScopes(tokens) : [];
}

export function hasAnyScope(...scopes: string[]): boolean {
  if (!hasValidSession()) return false;
  if (scopes.length === 0) return true;
  const tokens = currentTokens();
  const granted = new Set(tokens ? grantedScopes(tokens) : []);
  return scopes.some((scope) => granted.has(scope));
}

export function getUser(): TokenClaims | null {
  const tokens = currentTokens();
  if (!tokens) return null;
  return decodeTokenClaims(tokens.idToken) ?? decodeTokenClaims(tokens.accessToken);
}

export function storedDisplayName(): string | null {
  return readItem("session", StorageKeys.displayName) ?? readItem("local", StorageKeys.displayName);
}

function shellHostName(): string {
  return (typeof window !== "undefined" && window.location.hostname) || "desktop";
}

export function writeShellSession(tokens: AuthTokens, guard?: SessionWriteGuard): Promise<void> {
  const args: Record<string, unknown> = {
    accessToken: tokens.accessToken,
    refreshToken: tokens.refreshToken,
    idToken: tokens.idToken || null,
    expiresAt: tokens.expiresAt,
    orgId: tokens.orgId || null,
    scopes: Array.isArray(tokens.scopes) ? tokens.scopes : [],
    userKey: deriveUserKey(tokens.accessToken, tokens.orgId),
    updatedBy: shellHostName(),
  };
  if (guard) args["expectedSession"] = guard;
  return queueShellCommand("write_session_credential", args);
}

export function storeTokens(tokens: AuthTokens, displayName?: string, writeShell = true): void {
  bumpSessionGeneration();
  writeItem("session", StorageKeys.tokens, JSON.stringify(tokens));
  if (displayName !== undefined) {
    writeItem("local", StorageKeys.displayName, displayName);
    writeItem("session", StorageKeys.displayName, displayName);
  }
  if (tokens.refreshToken) writeItem("local", StorageKeys.refreshToken, tokens.refreshToken);
  writeItem("local", StorageKeys.userKey, deriveUserKey(tokens.accessToken, tokens.orgId));
  if (tokens.orgId) writeItem("local", StorageKeys.orgId, tokens.orgId);
  if (writeShell && tokens.accessToken && tokens.refreshToken && Number.isFinite(tokens.expiresAt)) {
    // The returned promise is the chain entry; callers that care read pendingShellWrite().
    writeShellSession(tokens).catch(() => undefined);
  }
  announce(tokens);
}

export function clearLocalSession(): void {
  bumpSessionGeneration();
  for (const key of [StorageKeys.refreshToken, StorageKeys.orgId, StorageKeys.userKey]) removeItem("local", key);
  for (const key of [StorageKeys.tokens, StorageKeys.authSource]) removeItem("session", key);
  for (const key of [StorageKeys.displayName, StorageKeys.avatarUrl]) {
    removeItem("local", key);
    removeItem("session", key);
  }
  announce(null);
}
