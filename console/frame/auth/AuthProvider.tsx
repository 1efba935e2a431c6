import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { startRefreshSchedule } from "./refreshSchedule";
import { hasValidSession, onTokensChanged, readStoredTokens, storedDisplayName } from "./sessionStore";
import { restoreSession } from "./sessionSync";
import { subscribeShellEvents } from "./subscribeShellEvents";
import type { AuthTokens } from "./tokens";

export interface AuthState {
  isAuthenticated: boolean;
  isLoading: boolean;
  tokens: AuthTokens | null;
  displayName: string | null;
  error: string | null;
}

const initialState: AuthState = { isAuthenticated: false, isLoading: true, tokens: null, displayName: null, error: null };

const AuthContext = createContext<AuthState | null>(null);

function snapshot(): AuthState {
  return {
    isAuthenticated: hasValidSession(),
    isLoading: false,
    tokens: readStoredTokens(),
    displayName: storedDisplayName(),
    error: null,
  };
}

export function AuthProvider({ children }: { children: ReactNode }) {
  const [state, setState] = useState<AuthState>(initialState);

  useEffect(() => {
    let active = true;
    const sync = () => {
      if (active) setState(snapshot());
    };
    void restoreSession()
      .catch(() => false)
      .then(sync);
    const stopTokens = onTokensChanged(sync);
    const stopShell = subscribeShellEvents();
    const stopSchedule = startRefreshSchedule();
    return () => {
      active = false;
      stopTokens();
      stopShell();
      stopSchedule();
    };
  }, []);

  return <AuthContext.Provider value={state}>{children}</AuthContext.Provider>;
}

export function useAuth(): AuthState {
  const state = useContext(AuthContext);
  if (!state) throw new Error("useAuth() must be called inside <AuthProvider>");
  return state;
}
