import { useEffect, useState, type ReactNode } from "react";
import { signOut } from "../auth/signOut";
import { currentScopes, currentUserKey, hasValidSession, onTokensChanged, readStoredTokens } from "../auth/sessionStore";
import { restoreSession } from "../auth/sessionSync";
import { subscribeShellEvents } from "../auth/subscribeShellEvents";
import { ACCESS_TIMEOUT, ACCESS_TIMEOUT_MS, checkApplicationAccess } from "./accessCheck";
import { StatusPanel, statusButtonStyle } from "./StatusPanel";

export const ACCESS_RECHECK_INTERVAL_MS = 60_000;

interface AccessResult {
  key: string;
  allowed: boolean;
  error?: string;
}

/** Shows the application only to a signed-out page (for the sign-in screen) or an account allowed to use it. */
export function AppAccessGate({ productId, children }: { productId: string; children: ReactNode }) {
  const [ready, setReady] = useState(false);
  const [recheck, setRecheck] = useState(0);
  const [result, setResult] = useState<AccessResult | null>(null);
  const [tokensText, setTokensText] = useState(() => JSON.stringify(readStoredTokens()));
  // A failed sign-out belongs to the refusal it was tried from; a new check forgets it.
  const [signOutError, setSignOutError] = useState<{ from: AccessResult; message: string } | null>(null);

  useEffect(() => {
    let mounted = true;
    void restoreSession()
      .catch(() => false)
      .finally(() => mounted && setReady(true));
    const stopShell = subscribeShellEvents();
    return () => {
      mounted = false;
      stopShell();
    };
  }, []);

  useEffect(() => onTokensChanged((tokens) => setTokensText(JSON.stringify(tokens))), []);

  useEffect(() => {
    const bump = () => setRecheck((n) => n + 1);
    const timer = window.setInterval(bump, ACCESS_RECHECK_INTERVAL_MS);
    window.addEventListener("focus", bump);
    return () => {
      window.clearInterval(timer);
      window.removeEventListener("focus", bump);
    };
  }, []);

  // tokensText is what makes these follow every sign-in, refresh, adoption and sign-out.
  const checkKey = JSON.stringify([productId, currentUserKey(), tokensText === "null" ? [] : currentScopes()]);
  const validSession = tokensText !== "null" && hasValidSession();

  useEffect(() => {
    if (!ready || !validSession) return;
    const controller = new AbortController();
    const timer = window.setTimeout(() => {
      controller.abort();
      setResult({ key: checkKey, allowed: false, error: ACCESS_TIMEOUT });
    }, ACCESS_TIMEOUT_MS);
    checkApplicationAccess(productId, controller.signal)
      .then((outcome) => {
        if (!controller.signal.aborted) setResult({ key: checkKey, ...outcome });
      })
      .catch((error: unknown) => {
        if (!controller.signal.aborted) setResult({ key: checkKey, allowed: false, error: error instanceof Error ? error.message : String(error) });
      })
      .finally(() => window.clearTimeout(timer));
    return () => {
      window.clearTimeout(timer);
      controller.abort();
    };
  }, [ready, validSession, productId, tokensText, checkKey, recheck]);

  if (ready && !validSession) return <>{children}</>;
  const current = result?.key === checkKey ? result : null;
  if (ready && current?.allowed) return <>{children}</>;

  const error = (signOutError && signOutError.from === current ? signOutError.message : null) ?? current?.error;
  if (!error) {
    return (
      <StatusPanel heading="正在验证应用授权">
        <p style={{ margin: 0, opacity: 0.7 }}>请稍候…</p>
      </StatusPanel>
    );
  }
  return (
    <StatusPanel heading="无法进入此应用">
      <p style={{ margin: "0 0 16px" }}>{error}</p>
      <div style={{ display: "flex", gap: 8, justifyContent: "center" }}>
        <button
          type="button"
          style={statusButtonStyle}
          onClick={() => {
            setSignOutError(null);
            setResult(null);
            setRecheck((n) => n + 1);
          }}
        >
          重新检查
        </button>
        <button
          type="button"
          style={statusButtonStyle}
          onClick={() => {
            const from = current;
            signOut("/login").catch((failure: unknown) => {
              if (from) setSignOutError({ from, message: failure instanceof Error ? failure.message : String(failure) });
            });
          }}
        >
          退出当前账号
        </button>
      </div>
    </StatusPanel>
  );
}
