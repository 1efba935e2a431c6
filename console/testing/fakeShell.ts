import type { TarvelShell } from "../frame/shell/shellBridge";

// An in-page stand-in for the desktop program's bridge: a session store that honours
// write guards like the real one, pending lists, scripted failures and events.

export interface StoreRecord {
  accessToken?: string;
  refreshToken?: string;
  idToken?: string | null;
  expiresAt?: number;
  orgId?: string | null;
  userKey?: string | null;
  scopes?: string[];
  updatedAt?: number;
  loggedOut?: boolean;
}

type Handler = (args: Record<string, unknown> | undefined) => unknown;

export interface FakeShell extends TarvelShell {
  store: StoreRecord | null;
  calls: Array<{ command: string; args: Record<string, unknown> | undefined }>;
  /** Scripted failures per command, used up one per call. */
  failures: Record<string, string[]>;
  pendingSso: string[];
  pendingHandoffs: string[];
  pendingOpenPaths: string[];
  handlers: Record<string, Handler>;
  emit(event: string, payload?: unknown): void;
  commandCalls(command: string): Array<Record<string, unknown> | undefined>;
}

export function installFakeShell(initial: StoreRecord | null = null): FakeShell {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  let updatedAt = 1;
  const shell: FakeShell = {
    store: initial,
    calls: [],
    failures: {},
    pendingSso: [],
    pendingHandoffs: [],
    pendingOpenPaths: [],
    handlers: {},
    async invoke(command, args) {
      shell.calls.push({ command, args });
      const failure = shell.failures[command]?.shift();
      if (failure !== undefined) throw failure;
      const custom = shell.handlers[command];
      if (custom) return custom(args);
      switch (command) {
        case "read_session_credential":
          return shell.store ? { ...shell.store } : null;
        case "write_session_credential": {
          const guard = args?.["expectedSession"] as Record<string, unknown> | null | undefined;
          if (guard) {
            const current = shell.store && !shell.store.loggedOut ? shell.store : null;
            const matches =
              (current?.accessToken ?? null) === guard["accessToken"] &&
              (current?.refreshToken ?? null) === guard["refreshToken"] &&
              (current?.updatedAt ?? null) === guard["updatedAt"];
            if (!matches) throw "session changed";
          }
          const { expectedSession: _guard, updatedBy: _by, ...record } = args ?? {};
          shell.store = { ...(record as StoreRecord), updatedAt: ++updatedAt };
          return null;
        }
        case "clear_session_credential":
          shell.store = { loggedOut: true, updatedAt: ++updatedAt };
          return null;
        case "take_pending_sso_results":
          return shell.pendingSso.splice(0);
        case "take_pending_launcher_handoffs":
          return shell.pendingHandoffs.splice(0);
        case "take_pending_open_paths":
          return shell.pendingOpenPaths.splice(0);
        default:
          throw `command ${command} not found`;
      }
    },
    listen(event, handler) {
      const set = listeners.get(event) ?? new Set();
      set.add(handler);
      listeners.set(event, set);
      return () => set.delete(handler);
    },
    emit(event, payload = null) {
      listeners.get(event)?.forEach((handler) => handler(payload));
    },
    commandCalls(command) {
      return shell.calls.filter((call) => call.command === command).map((call) => call.args);
    },
  };
  window.__TARVEL_SHELL__ = shell;
  return shell;
}

export function removeFakeShell(): void {
  delete window.__TARVEL_SHELL__;
}
