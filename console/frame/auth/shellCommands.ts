import { invoke, isShellAvailable, shellErrorText } from "../shell/shellBridge";

// Serialised queue of the shell's session commands. Writes and clears run one at a time in
// the order queued; reads that must see the console's own last write wait for the chain.

let pending: Promise<unknown> = Promise.resolve();
let settled: Promise<void> = Promise.resolve();

const LOCK_BUSY_RETRY_STEP_MS = 100;
const LOCK_BUSY_RETRIES = 2;

/** A shell that lacks the command: the page carries on as if it ran. */
export function isMissingCommandError(error: unknown): boolean {
  const text = shellErrorText(error).toLowerCase();
  return /unknown command|command.*not found|not found.*command/.test(text);
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

async function runWithRetries(command: string, args?: Record<string, unknown>): Promise<void> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      await invoke(command, args);
      return;
    } catch (error) {
      if (isMissingCommandError(error)) return;
      const text = shellErrorText(error);
      if (text.includes("session lock busy") && attempt < LOCK_BUSY_RETRIES) {
        await sleep(LOCK_BUSY_RETRY_STEP_MS * (attempt + 1));
        continue;
      }
      throw new Error(text);
    }
  }
}

export function queueShellCommand(command: string, args?: Record<string, unknown>): Promise<void> {
  if (!isShellAvailable()) return Promise.resolve();
  const entry = settled.then(() => runWithRetries(command, args));
  pending = entry;
  settled = entry.then(
    () => undefined,
    () => undefined,
  );
  return entry;
}

/** The last queued shell command (rejects when it failed). */
export function pendingShellWrite(): Promise<unknown> {
  return pending;
}

/** Resolves once every queued command has settled, never rejects. */
export function shellChainIdle(): Promise<void> {
  return settled;
}

/** The session record the shell's store returns. */
export interface ShellSessionRecord {
  accessToken?: string | null;
  refreshToken?: string | null;
  idToken?: string | null;
  expiresAt?: number | null;
  orgId?: string | null;
  userKey?: string | null;
  scopes?: string[] | null;
  updatedAt?: number | null;
  loggedOut?: boolean;
  [extra: string]: unknown;
}

/**
 * Reads the store directly: null when it is empty, undefined when there is nothing to read
 * (no shell, or a shell without the command).
 */
export async function readShellRecord(): Promise<ShellSessionRecord | null | undefined> {
  if (!isShellAvailable()) return undefined;
  try {
    return (await invoke<ShellSessionRecord | null>("read_session_credential")) ?? null;
  } catch (error) {
    if (isMissingCommandError(error)) return undefined;
    throw new Error(shellErrorText(error));
  }
}
