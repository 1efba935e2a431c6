import type { PaletteEntry } from "./paletteEntries";

// The items last opened from the palette, newest first, kept per browser profile.
const STORAGE_KEY = "tarvel_palette_recent";
const MAX_RECENT = 6;

const isEntry = (value: unknown): value is PaletteEntry =>
  typeof value === "object" &&
  value !== null &&
  typeof (value as PaletteEntry).key === "string" &&
  typeof (value as PaletteEntry).title === "string" &&
  ["page", "node", "vm", "task", "binary"].includes((value as PaletteEntry).kind);

export function readRecent(storage: Storage = localStorage): PaletteEntry[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(STORAGE_KEY) ?? "[]");
    return Array.isArray(parsed) ? parsed.filter(isEntry).slice(0, MAX_RECENT) : [];
  } catch {
    return [];
  }
}

export function rememberRecent(entry: PaletteEntry, storage: Storage = localStorage): void {
  const rest = readRecent(storage).filter((item) => item.key !== entry.key);
  try {
    storage.setItem(STORAGE_KEY, JSON.stringify([entry, ...rest].slice(0, MAX_RECENT)));
  } catch {
    // A full or refused storage only costs the recent list.
  }
}
