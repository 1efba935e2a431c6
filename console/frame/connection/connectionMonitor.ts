import type { ReachabilitySignal } from "../api/reachability";

// The console's view of whether the control plane answers. Requests that fail for network
// reasons, or an event stream that stays down, make it "lost"; from then on it asks the server
// again with a growing pause until something answers, then says "restored" for a moment.

export type ConnectionStatus = "online" | "lost" | "restored";

export interface ConnectionState {
  status: ConnectionStatus;
  /** When the control plane last answered; what the data on screen is at most as fresh as. */
  lastAnsweredAt: number | undefined;
  /** While lost: when the next attempt to reach the server is due. */
  nextAttemptAt: number | undefined;
}

export interface ConnectionMonitorOptions {
  /** Asks the control plane once; resolves either way (the request helpers report the outcome). */
  probe: () => Promise<unknown>;
  /** Runs once each time the connection comes back, to re-read what the pages show. */
  onRestored: () => void;
  now?: () => number;
  lastAnsweredAt?: number;
}

export const STREAM_GRACE_MS = 10_000;
export const FIRST_RETRY_MS = 1_000;
export const MAX_RETRY_MS = 30_000;
export const RESTORED_NOTICE_MS = 3_000;

export interface ConnectionMonitor {
  state(): ConnectionState;
  subscribe(listener: () => void): () => void;
  /** Feeds one signal from the requests or the event stream. */
  hear(signal: ReachabilitySignal): void;
  /** Tries at once and starts the pauses from the first one again. */
  retryNow(): void;
  dispose(): void;
}

export function createConnectionMonitor(options: ConnectionMonitorOptions): ConnectionMonitor {
  const now = options.now ?? Date.now;
  let state: ConnectionState = { status: "online", lastAnsweredAt: options.lastAnsweredAt, nextAttemptAt: undefined };
  const listeners = new Set<() => void>();
  const streamsDown = new Map<number, ReturnType<typeof setTimeout>>();
  let retryDelay = FIRST_RETRY_MS;
  let retryTimer: ReturnType<typeof setTimeout> | undefined;
  let noticeTimer: ReturnType<typeof setTimeout> | undefined;
  let probing = false;

  const set = (next: Partial<ConnectionState>) => {
    state = { ...state, ...next };
    for (const listener of listeners) listener();
  };

  const scheduleAttempt = (delay: number) => {
    clearTimeout(retryTimer);
    retryTimer = setTimeout(attempt, delay);
    set({ nextAttemptAt: now() + delay });
  };

  function attempt() {
    if (state.status !== "lost" || probing) return;
    probing = true;
    void options
      .probe()
      .catch(() => undefined)
      .finally(() => {
        probing = false;
        // An answer has already ended the outage; otherwise wait a longer while.
        if (state.status !== "lost") return;
        retryDelay = Math.min(retryDelay * 2, MAX_RETRY_MS);
        scheduleAttempt(retryDelay);
      });
  }

  const lose = () => {
    if (state.status === "lost") return;
    clearTimeout(noticeTimer);
    retryDelay = FIRST_RETRY_MS;
    set({ status: "lost" });
    scheduleAttempt(FIRST_RETRY_MS);
  };

  const answered = (at: number) => {
    const wasLost = state.status === "lost";
    set(wasLost ? { lastAnsweredAt: at, status: "restored", nextAttemptAt: undefined } : { lastAnsweredAt: at });
    if (!wasLost) return;
    clearTimeout(retryTimer);
    retryDelay = FIRST_RETRY_MS;
    noticeTimer = setTimeout(() => set({ status: "online" }), RESTORED_NOTICE_MS);
    options.onRestored();
  };

  const streamSettled = (stream: number) => {
    clearTimeout(streamsDown.get(stream));
    streamsDown.delete(stream);
  };

  return {
    state: () => state,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    hear(signal) {
      switch (signal.kind) {
        case "answered":
          return answered(signal.at);
        case "unreachable":
          return lose();
        case "stream-open":
          streamSettled(signal.stream);
          return answered(signal.at);
        case "stream-closed":
          return streamSettled(signal.stream);
        case "stream-down":
          // The browser retries a dropped stream by itself; only a long silence counts.
          if (!streamsDown.has(signal.stream)) streamsDown.set(signal.stream, setTimeout(lose, STREAM_GRACE_MS));
          return undefined;
      }
    },
    retryNow() {
      if (state.status !== "lost") return;
      retryDelay = FIRST_RETRY_MS;
      clearTimeout(retryTimer);
      attempt();
    },
    dispose() {
      clearTimeout(retryTimer);
      clearTimeout(noticeTimer);
      for (const timer of streamsDown.values()) clearTimeout(timer);
      streamsDown.clear();
      listeners.clear();
    },
  };
}
