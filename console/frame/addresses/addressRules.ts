// Addresses that come from outside the console (a query, a deep link, a server answer) are
// never loaded, pushed or given the bearer token as they come. Every such use goes through
// one of these three checks.

const isControl = (code: number) => code < 0x20 || (code >= 0x7f && code <= 0x9f);
const hasControlCharacters = (value: string) => Array.from(value).some((char) => isControl(char.charCodeAt(0)));
const PROBE_ORIGIN = "http://in-app.invalid";

/**
 * An in-app destination: a path on the console's own origin ("/" not followed by a second
 * "/" or "\"), else "/". Other schemes, "//host" and absolute addresses all become "/";
 * so does anything with control characters, which browsers strip before parsing
 * ("/\t/host" would turn into "//host").
 */
export function inAppPath(value: string | null | undefined): string {
  if (!value || value[0] !== "/" || value[1] === "/" || value[1] === "\\" || hasControlCharacters(value)) return "/";
  try {
    return new URL(value, PROBE_ORIGIN).origin === PROBE_ORIGIN ? value : "/";
  } catch {
    return "/";
  }
}

/** An external link (artifact, debug bundle, target page): an absolute http(s) address, else null. */
export function externalLink(value: string | null | undefined): string | null {
  if (!value || hasControlCharacters(value)) return null;
  try {
    const url = new URL(value);
    return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
  } catch {
    return null;
  }
}

/** Whether a request to `url` may carry the bearer token: only to the control plane's own origin. */
export function mayCarryBearer(url: string, controlPlaneBase: string): boolean {
  try {
    return new URL(url).origin === new URL(controlPlaneBase).origin;
  } catch {
    return false;
  }
}
