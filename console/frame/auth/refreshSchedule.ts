import { restoreSession, refreshSession } from "./sessionSync";
import { currentAccessToken, currentTokens } from "./sessionStore";

/** Tokens are refreshed once they have less than this to live. */
const REFRESH_AHEAD_MS = 300_000;
const FRESH_TOKEN_MARGIN_MS = 60_000;
export const REFRESH_CHECK_INTERVAL_MS = 60_000;

export async function refreshIfDue(): Promise<void> {
  const tokens = currentTokens();
  if (!tokens) {
    await restoreSession().catch(() => false);
    return;
  }
  if (tokens.expiresAt > Date.now() + REFRESH_AHEAD_MS) return;
  await refreshSession(tokens.orgId).catch(() => undefined);
}

/** The bearer token, refreshed first when it is about to expire. */
export async function freshAccessToken(): Promise<string | null> {
  const tokens = currentTokens();
  if (tokens && tokens.expiresAt <= Date.now() + FRESH_TOKEN_MARGIN_MS) await refreshSession(tokens.orgId);
  return currentAccessToken();
}

/** Runs refreshIfDue every minute, on focus, when back online and when the page becomes visible. */
export function startRefreshSchedule(): () => void {
  const run = () => void refreshIfDue();
  const onVisible = () => {
    if (document.visibilityState === "visible") run();
  };
  const timer = window.setInterval(run, REFRESH_CHECK_INTERVAL_MS);
  window.addEventListener("focus", run);
  window.addEventListener("online", run);
  document.addEventListener("visibilitychange", onVisible);
  return () => {
    window.clearInterval(timer);
    window.removeEventListener("focus", run);
    window.removeEventListener("online", run);
    document.removeEventListener("visibilitychange", onVisible);
  };
}
