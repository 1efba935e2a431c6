/**
 * The one door between the console and the desktop program.
 *
 * The desktop program serves the console under the origin "tarvel-app://localhost" and,
 * before any page script runs and only into pages of that origin, injects:
 *
 *   window.__TARVEL_SHELL__: {
 *     // Runs a named native command. Resolves with the command's JSON result (null when it
 *     // has none); rejects with a plain string: the command's error text (e.g. "session lock
 *     // busy"), or the shell's own not-found / argument error text.
 *     invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
 *     // Subscribes to a named shell event ("sso-result", "launcher-handoff", "open-path",
 *     // "tarvel-session-changed", "tarvel-identity-changed"); the handler gets the event's
 *     // JSON payload. Returns the unsubscribe function.
 *     listen(event: string, handler: (payload: unknown) => void): () => void;
 *   }
 *
 * In a plain browser the object is absent and every shell step is skipped by the callers.
 */

export interface TarvelShell {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
}

declare global {
  interface Window {
    __TARVEL_SHELL__?: TarvelShell;
  }
}

function shell(): TarvelShell | undefined {
  return typeof window === "undefined" ? undefined : window.__TARVEL_SHELL__;
}

export function isShellAvailable(): boolean {
  return shell() !== undefined;
}

/** Rejects with the shell's error text (always a string) or "shell unavailable". */
export async function invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T> {
  const bridge = shell();
  if (!bridge) throw "shell unavailable";
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (error) {
    throw shellErrorText(error);
  }
}

export function listen(event: string, handler: (payload: unknown) => void): () => void {
  const bridge = shell();
  if (!bridge) return () => undefined;
  return bridge.listen(event, handler);
}

/** The text of a shell rejection, whatever shape the transport handed over. */
export function shellErrorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
