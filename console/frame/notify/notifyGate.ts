import type { Happening, NotifyKind } from "./happenings";

/** At most one notification per kind in this long; what comes meanwhile is summed up. */
export const NOTIFY_WINDOW_MS = 30_000;
// A text may legitimately come back later (the same budget alert tomorrow); ids never do.
const TEXT_KEY_MEMORY_MS = 10 * 60_000;
const ID_KEY_MEMORY_MS = 7 * 24 * 60 * 60_000;
const KEPT_KEYS = 500;

export interface Delivery {
  kind: NotifyKind;
  title: string;
  body: string;
  path: string;
}

/** Where the keys of what was already told are kept (across reloads of the page). */
export interface SeenStore {
  load(): Array<[string, number]>;
  save(entries: Array<[string, number]>): void;
}

export interface NotifyGateOptions {
  now: () => number;
  schedule: (run: () => void, delayMs: number) => () => void;
  deliver: (delivery: Delivery) => void;
  store?: SeenStore;
}

interface KindWindow {
  endsAt: number;
  held: Happening | null;
  heldCount: number;
  cancel?: () => void;
}

const isTextKey = (key: string) => !key.startsWith("centre|") && !key.startsWith("alert|");

/**
 * Tells of each happening once: a key told before is never told again (across reconnects of
 * the stream, re-reads of the lists and reloads), and each kind is told at most once per
 * window. The first of a kind goes out at once; the newest of those that come within the
 * window goes out when it ends, with a count of the others ("另有 n 条").
 */
export class NotifyGate {
  private readonly seen = new Map<string, number>();
  private readonly windows = new Map<NotifyKind, KindWindow>();

  constructor(private readonly options: NotifyGateOptions) {
    const now = options.now();
    for (const [key, at] of options.store?.load() ?? []) {
      if (now - at < (isTextKey(key) ? TEXT_KEY_MEMORY_MS : ID_KEY_MEMORY_MS)) this.seen.set(key, at);
    }
  }

  /** Marks a happening as told without telling it: what was there before the console looked. */
  remember(happening: Happening): void {
    this.markSeen(happening);
  }

  offer(happening: Happening): void {
    if (happening.keys.some((key) => this.isSeen(key))) return;
    this.markSeen(happening);
    const now = this.options.now();
    const window = this.windows.get(happening.kind);
    if (!window || now >= window.endsAt) {
      this.options.deliver(happening);
      this.windows.set(happening.kind, { endsAt: now + NOTIFY_WINDOW_MS, held: null, heldCount: 0 });
      return;
    }
    window.held = happening;
    window.heldCount += 1;
    window.cancel ??= this.options.schedule(() => this.flush(happening.kind), window.endsAt - now);
  }

  /** Drops what is held back; nothing more is delivered. */
  stop(): void {
    for (const window of this.windows.values()) window.cancel?.();
    this.windows.clear();
  }

  private flush(kind: NotifyKind): void {
    const window = this.windows.get(kind);
    if (!window?.held) return;
    const { held, heldCount } = window;
    const others = heldCount - 1;
    this.options.deliver({ ...held, body: others > 0 ? `${held.body} · 另有 ${others} 条` : held.body });
    this.windows.set(kind, { endsAt: this.options.now() + NOTIFY_WINDOW_MS, held: null, heldCount: 0 });
  }

  private isSeen(key: string): boolean {
    const at = this.seen.get(key);
    return at !== undefined && (!isTextKey(key) || this.options.now() - at < TEXT_KEY_MEMORY_MS);
  }

  /**
   * Texts no longer count as told after their memory ends; dropping them then, not only at the
   * cap, keeps ten minutes of a busy stream's texts rather than the last 500 of any age. Keys
   * are in the order they were seen, so the walk stops at the first one still remembered.
   */
  private forgetExpiredTexts(now: number): void {
    for (const [key, at] of this.seen) {
      if (now - at < TEXT_KEY_MEMORY_MS) return;
      if (isTextKey(key)) this.seen.delete(key);
    }
  }

  private markSeen(happening: Happening): void {
    const now = this.options.now();
    for (const key of happening.keys) {
      this.seen.delete(key);
      this.seen.set(key, now);
    }
    this.forgetExpiredTexts(now);
    while (this.seen.size > KEPT_KEYS) this.seen.delete(this.seen.keys().next().value!);
    this.options.store?.save([...this.seen]);
  }
}
