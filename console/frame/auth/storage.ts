// Page storage with the probe-before-use rule: a storage that throws on a probe write is
// treated as unusable and every access to it is skipped. Failures never reach callers.

type StorageKind = "local" | "session";

// A storage that passed its probe once stays usable for the page's life: probing on every
// access would write twice per read and wake every other window with storage events.
const probedUsable = new Map<StorageKind, Storage>();

function storageOf(kind: StorageKind): Storage | null {
  try {
    const store = kind === "local" ? window.localStorage : window.sessionStorage;
    if (probedUsable.get(kind) === store) return store;
    store.setItem("__test__", "1");
    store.removeItem("__test__");
    probedUsable.set(kind, store);
    return store;
  } catch {
    return null;
  }
}

export function isStorageUsable(kind: StorageKind): boolean {
  return storageOf(kind) !== null;
}

export function readItem(kind: StorageKind, key: string): string | null {
  try {
    return storageOf(kind)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

export function writeItem(kind: StorageKind, key: string, value: string): void {
  try {
    storageOf(kind)?.setItem(key, value);
  } catch {
    // A full or blocked storage simply does not keep the value.
  }
}

export function removeItem(kind: StorageKind, key: string): void {
  try {
    storageOf(kind)?.removeItem(key);
  } catch {
    // Nothing to undo.
  }
}

export const StorageKeys = {
  tokens: "tarvel_tokens",
  displayName: "tarvel_display_name",
  avatarUrl: "tarvel_avatar_url",
  authSource: "tarvel_auth_source",
  refreshToken: "refresh_token",
  userKey: "session_user_key",
  orgId: "selected_org_id",
  companyName: "company_name",
  ssoStarted: "tarvel_sso_started",
} as const;
