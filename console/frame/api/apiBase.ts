// The control-plane base URL, fixed when the console is built. A root-relative value
// ("/api/v1") addresses the server that serves the console itself (same origin), which is
// how the console runs from the simulator in a plain browser.

export const DEFAULT_API_BASE = "http://localhost:4200/api/v1";

export function resolveApiBase(configured: string | undefined, origin?: string): string {
  const value = configured?.trim() || DEFAULT_API_BASE;
  if (value.startsWith("/") && origin) return `${origin}${value}`;
  return value;
}

function pageOrigin(): string | undefined {
  return typeof window === "undefined" ? undefined : window.location.origin;
}

export const API_BASE = resolveApiBase(import.meta.env.VITE_TARVEL_API_BASE as string | undefined, pageOrigin());

/** Base URL of the session flows: an explicit one, else the build setting, else the default. */
export function sessionApiBase(explicit?: string): string {
  return explicit || API_BASE;
}
