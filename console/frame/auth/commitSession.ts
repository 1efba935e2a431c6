import { pendingShellWrite } from "./shellCommands";
import { sessionGeneration } from "./sessionGeneration";
import { announce, clearLocalSession, readStoredTokens, storeTokens } from "./sessionStore";
import { readItem, removeItem, StorageKeys, writeItem } from "./storage";
import type { AuthTokens } from "./tokens";

const REMEMBERED_KEYS = [StorageKeys.displayName, StorageKeys.avatarUrl, StorageKeys.authSource] as const;
const KINDS = ["local", "session"] as const;

/**
 * Stores a new sign-in and mirrors it into the shell's store. When that write fails the page
 * goes back to exactly the session it had, unless another change has happened meanwhile.
 */
export async function commitSession(tokens: AuthTokens, displayName?: string): Promise<void> {
  const previous = readStoredTokens();
  const remembered = KINDS.flatMap((kind) => REMEMBERED_KEYS.map((key) => ({ kind, key, value: readItem(kind, key) })));

  storeTokens(tokens, displayName);
  const generation = sessionGeneration();
  try {
    await pendingShellWrite();
  } catch (error) {
    if (generation === sessionGeneration()) {
      if (previous) storeTokens(previous, undefined, false);
      else clearLocalSession();
      for (const { kind, key, value } of remembered) {
        if (value === null) removeItem(kind, key);
        else writeItem(kind, key, value);
      }
      announce(previous);
    }
    throw error;
  }
}
