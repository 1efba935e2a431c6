import { pageNavigator } from "../app/pageNavigation";
import { isDevAuthEnabled } from "./devSwitch";
import { endServerSignIn } from "./endServerSignIn";
import { queueShellCommand } from "./shellCommands";
import { bumpSessionGeneration, sessionGeneration } from "./sessionGeneration";
import { clearLocalSession, readStoredTokens } from "./sessionStore";
import { readItem, removeItem, StorageKeys } from "./storage";

/** Signs out everywhere (shell store first); `null` stays on the current page. */
export async function signOut(redirectTo: string | null = "/login", base?: string): Promise<void> {
  const started = bumpSessionGeneration();
  await queueShellCommand("clear_session_credential");
  if (started !== sessionGeneration()) return;
  // What names the sign-in to the server, taken before the page forgets it.
  const stored = readStoredTokens();
  const accessToken = stored?.accessToken || null;
  const refreshToken = stored?.refreshToken || readItem("local", StorageKeys.refreshToken);
  clearLocalSession();
  const cleared = sessionGeneration();
  removeItem("local", StorageKeys.orgId);
  removeItem("local", StorageKeys.refreshToken);
  if (cleared !== sessionGeneration()) return;
  if (!isDevAuthEnabled()) await endServerSignIn(accessToken, refreshToken, base);
  if (redirectTo && cleared === sessionGeneration()) pageNavigator.load(redirectTo);
}
