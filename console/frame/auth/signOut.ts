import { sessionApiBase } from "../api/apiBase";
import { pageNavigator } from "../app/pageNavigation";
import { isDevAuthEnabled } from "./devSwitch";
import { queueShellCommand } from "./shellCommands";
import { bumpSessionGeneration, sessionGeneration } from "./sessionGeneration";
import { clearLocalSession } from "./sessionStore";
import { removeItem, StorageKeys } from "./storage";

/** Signs out everywhere (shell store first); `null` stays on the current page. */
export async function signOut(redirectTo: string | null = "/login", base?: string): Promise<void> {
  const started = bumpSessionGeneration();
  await queueShellCommand("clear_session_credential");
  if (started !== sessionGeneration()) return;
  clearLocalSession();
  const cleared = sessionGeneration();
  removeItem("local", StorageKeys.orgId);
  removeItem("local", StorageKeys.refreshToken);
  if (cleared !== sessionGeneration()) return;
  if (!isDevAuthEnabled()) {
    try {
      await fetch(`${sessionApiBase(base)}/auth/logout`, { method: "POST", credentials: "include" });
    } catch {
      // The server forgets the session on its own; the page is signed out already.
    }
  }
  if (redirectTo && cleared === sessionGeneration()) pageNavigator.load(redirectTo);
}
